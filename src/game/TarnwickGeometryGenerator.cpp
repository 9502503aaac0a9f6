/*
 * Turns the coloured strokes and points of one script call into an extruded slab, written as
 * triangles to two vertex buffers. Strokes are widened to bands in Clipper's integers and cut by
 * boxes around the points; the outline then gets normals and colours, is tessellated for the two
 * faces, and is walked edge by edge for the side walls. The tessellator copies vertices, so
 * normals and colours must be set before it runs. On request the same strokes also yield joined
 * outlines and column spans, returned as Lua tables. Polygon and orientation lists are matched by
 * index throughout.
 */
#include "game/TarnwickGeometryGenerator.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOVertexBuffer.h"
#include "kivo-sim/gfx/KIVOVertexFormat.h"
#include "qx-util/maths/QXFloat.h"
#include "qx-util/maths/QXMetaVec3D.h"
#include "qx-util/color/QXPackedColor.h"
#include "qx-util/maths/QXSaturate.h"
#include "qx-util/streams/QXStream.h"

#include <GL/glu.h>
#include <clipper.hpp>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Clipper works on integers: world units times this.
const float kScale = 100000.0f;
const float kInverseScale = 0.00001f;
// Half extents of a cutting box, in multiples of the stroke size. A band reaches 1 to each side,
// so 1.001 lets a box on a vertical stroke cut right through: at size 10 it reaches 10.01 where
// the band ends at 10.
const float kBoxHalfWidth = 1.001f;
const float kBoxHalfHeight = 1.2f;
// Times kScale this is 100000000, which fits the 32-bit casts in ColumnRectangles; anything above
// about 21474 would not.
const float kColumnHalfHeight = 1000.0f;
// Compared with components of unit vectors, so it does not depend on how long the edges are.
const float kRightAngleTolerance = 0.00001f;
// A round join or end of the offsetter takes pi / acos(1 - tolerance / width)
// points a half turn: a tolerance far below the band's width asks for
// millions a joint, gigabytes a leg. No full circle needs more than this.
const double kMostPointsPerCircle = 4096.0;
// what the offsetter uses for a tolerance of 0 or below, in scaled units
const double kOffsetterDefaultTolerance = 0.25;

const uint32_t kDefaultColor = QXPackedColor::PackFloatRGBA(0.0f, 0.0f, 0.0f, 1.0f);

// One letter for each of the twelve arguments, in the order _createLegGeometry reads them: two
// buffers, the segment and point tables, size, arc tolerance, hand, depth, the extras switch, the
// extras' arc tolerance, the column pitch and the index table. A change here must go together with
// the indices used there.
const char* const kSignature = "UUTTNNNNBNNT";

// Leaves the stack as it found it, whatever the walk pushed.
class TableWalk {
public:
	// The index is made absolute before anything is pushed, since a negative one would shift with
	// the stack, and mTop is taken before the first key goes on. A nil key makes lua_next start at
	// the beginning.
	TableWalk(KIVOLuaState& state, int index) : mState(state), mTable(state.ToAbsoluteIndex(index)), mTop(state.TopIndex()) {
		mState.Reserve(3);
		lua_pushnil(mState);
	}
	~TableWalk() { mState.RestoreTop(mTop); }

	// Steps to the next value and leaves it on top; false at the end.
	bool Next() {
		// lua_next wants the last key on top, so the value is popped and the key stays. At the end
		// lua_next takes the key as well, so Next must not be called again once it has returned
		// false.
		if (mHasValue) lua_pop(mState, 1);
		mHasValue = lua_next(mState, mTable) != 0;
		return mHasValue;
	}
	// The value on top as a float; anything but a number reads 0.
	float Number() const { return lua_type(mState, -1) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(mState, -1)) : 0.0f; }

private:
	KIVOLuaState& mState;
	int mTable;
	int mTop;
	bool mHasValue = false;
};

// --- Clipper

cInt ToClipperUnits(float worldValue) {
	// 1.5 world units become 150000. Values too large for cInt saturate, and OffsetStaysInRange
	// then turns them away.
	return QXSaturate<cInt>(worldValue * kScale);
}

// Gives one path per polygon, empty ones included. Only positions cross over; normals and colours
// stay behind.
Paths ToIntPaths(const FPolygonList& polygons) {
	Paths paths(polygons.size());
	for (size_t i = 0; i < polygons.size(); ++i) {
		Path& path = paths[i];
		path.reserve(polygons[i].size());
		for (const FVertex& vertex : polygons[i]) {
			path.emplace_back(ToClipperUnits(vertex.position.x), ToClipperUnits(vertex.position.y));
		}
	}
	return paths;
}

// Vertices come back with zero normals and colour 0, whatever the list held before, so later
// stages have to set what they use.
void FromIntPaths(const Paths& paths, FPolygonList& polygons) {
	polygons.clear();
	polygons.resize(paths.size());
	for (size_t i = 0; i < paths.size(); ++i) {
		FVertexList& polygon = polygons[i];
		polygon.reserve(paths[i].size());
		for (const IntPoint& point : paths[i]) {
			polygon.emplace_back(QXMetaVec2D<float>(static_cast<float>(point.X) * kInverseScale, static_cast<float>(point.Y) * kInverseScale));
		}
	}
}

// Must be given the same paths as FromIntPaths, so that entry i speaks for polygon i.
void FillOrientation(const Paths& paths, FOrientationList& orientation) {
	orientation.clear();
	orientation.reserve(paths.size());
	for (const Path& path : paths) orientation.push_back(ClipperLib::Orientation(path));
}

// Offsetting computes past Clipper's own range check: coordinates moved by
// the band width must stay inside it, and the width must be a number, or
// the library's own integer conversions overflow.
bool OffsetStaysInRange(const Paths& paths, double delta) {
	const double limit = static_cast<double>(ClipperLib::hiRange);
	// A NaN width would make every comparison below false and so pass; it has to be caught first.
	if (!std::isfinite(delta) || std::fabs(delta) > limit) return false;
	for (const Path& path : paths) {
		for (const IntPoint& point : path) {
			if (std::fabs(static_cast<double>(point.X)) + std::fabs(delta) > limit) return false;
			if (std::fabs(static_cast<double>(point.Y)) + std::fabs(delta) > limit) return false;
		}
	}
	return true;
}

// The size is a half width: the offsetter grows an open stroke by delta to both sides and rounds
// its ends, so a two-point segment becomes a capsule, and one whose points coincide a disc.
// Overlapping bands come out merged, which is why one outline can hold several segments. It throws
// when out of range, so it has to run inside RunClipperStage.
void OffsetStrokes(const Paths& strokes, float size, float arcTolerance, Paths& bands) {
	const double delta = static_cast<double>(size * kScale);
	if (!OffsetStaysInRange(strokes, delta)) throw ClipperLib::clipperException("Band width or coordinate outside allowed range");
	ClipperLib::ClipperOffset offset;
	// a tolerance of no value takes the library's default, as 0 does
	const float tolerance = arcTolerance * kScale;
	offset.ArcTolerance = std::isnan(tolerance) ? 0.0 : static_cast<double>(tolerance);
	// A circle of N points strays from its arc by at most delta * (1 - cos(pi / N)); with N at the
	// limit of 4096 this is the finest tolerance allowed. At size 10 delta is 1000000 and finest
	// about 0.294, above the default of 0.25, so even a tolerance of 0 is raised. At size 1 finest
	// is about 0.029 and the default stands.
	const double finest = std::fabs(delta) * (1.0 - std::cos(M_PI / kMostPointsPerCircle));
	const double asked = offset.ArcTolerance > 0.0 ? offset.ArcTolerance : kOffsetterDefaultTolerance;
	if (asked < finest) {
		KIVOLogPrintf("TarnwickGeometryGenerator: arc tolerance %g is too fine for a band of %g, using %g\n",
			asked * kInverseScale, std::fabs(delta) * kInverseScale, finest * kInverseScale);
		offset.ArcTolerance = finest;
	}
	// the offsetter drops repeated consecutive points itself
	offset.AddPaths(strokes, ClipperLib::jtRound, ClipperLib::etOpenRound);
	offset.Execute(bands, delta);
}

// The clipper is shared between runs, so Clear must drop the paths of the one before. Under the
// positive fill rule only areas with a counter-clockwise surplus count: rectangles passed in must
// run counter-clockwise or they vanish, while overlapping or repeated ones still count once.
void RunBoolean(ClipperLib::Clipper& clipper, ClipperLib::ClipType operation, const Paths& subject, const Paths& clip, Paths& result) {
	clipper.Clear();
	clipper.AddPaths(subject, ClipperLib::ptSubject, true);
	clipper.AddPaths(clip, ClipperLib::ptClip, true);
	clipper.Execute(operation, result, ClipperLib::pftPositive, ClipperLib::pftPositive);
}

// Rectangles 2 * size wide, centred on index * pitch. Index 3 with pitch 2 and size 0.5 gives a
// centre of 600000 and sides at 550000 and 650000. They span y from -1000 to 1000, so the
// intersection cuts off whatever part of a band lies beyond.
Paths ColumnRectangles(const STLArray<int32_t>& columnIndices, float columnPitch, float size) {
	const float pitch = columnPitch * kScale;
	const float half = size * kScale;
	const cInt top = static_cast<int32_t>(kColumnHalfHeight * kScale);
	const cInt bottom = static_cast<int32_t>(-kColumnHalfHeight * kScale);
	Paths columns;
	columns.reserve(columnIndices.size());
	for (int32_t index : columnIndices) {
		const float centre = static_cast<float>(index) * pitch;
		// A column with both sides past the 32-bit range, about 21474 world units, collapses to
		// zero width.
		const cInt left = QXSaturate<int32_t>(centre - half);
		const cInt right = QXSaturate<int32_t>(centre + half);
		// Counter-clockwise with y up, as the fill rule in RunBoolean needs.
		columns.push_back(Path {IntPoint(right, bottom), IntPoint(right, top), IntPoint(left, top), IntPoint(left, bottom)});
	}
	return columns;
}

// Clipper reports coordinates beyond its range by throwing; the script's
// call goes on with nothing built instead.
template <typename Work>
bool RunClipperStage(const char* stage, Work&& work) {
	// Any std::exception ends the stage, running out of memory included. Lists the work had begun
	// to fill are not undone here; the caller has to clear them.
	try {
		work();
		return true;
	} catch (const std::exception& error) {
		KIVOLogPrintf("TarnwickGeometryGenerator: %s failed, %s\n", stage, error.what());
	}
	return false;
}

// --- colouring

// Even-odd crossing test.
bool Contains(const FVertexList& polygon, const QXMetaVec2D<float>& p) {
	// Counts the edges met on the way from p towards larger x; an odd number means inside. In a
	// square from (0, 0) to (1, 1), the point (0.5, 0.5) meets just the side at x = 1. An empty
	// polygon contains nothing: n - 1 wraps, but the loop does not start.
	bool inside = false;
	const size_t n = polygon.size();
	for (size_t i = 0, j = n - 1; i < n; j = i++) {
		const QXMetaVec2D<float>& vi = polygon[i].position;
		const QXMetaVec2D<float>& vj = polygon[j].position;
		// An edge takes part only when its ends lie on different sides of p.y. That leaves out
		// horizontal edges, so the division does not meet a zero.
		if (((vi.y > p.y) != (vj.y > p.y)) && (p.x < (vj.x - vi.x) * (p.y - vi.y) / (vj.y - vi.y) + vi.x)) inside = !inside;
	}
	return inside;
}

void PaintPolygon(FVertexList& polygon, uint32_t color) {
	for (FVertex& vertex : polygon) vertex.color = color;
}

// --- tessellation

// What the tessellator's callbacks build: corners as indices into the
// records, which are the input vertices followed by those it made.
struct TessellationRun {
	// Referred to by index, because OnTessCombine can grow the list and move it while GLU still
	// holds the data of earlier vertices.
	FVertexList records;
	STLArray<uint32_t> corners;
	bool failed = false;
};

// Vertex data travels as index + 1: a null pointer would be index 0.
void* IndexToData(size_t index) {
	return reinterpret_cast<void*>(static_cast<uintptr_t>(index) + 1);
}

size_t DataToIndex(void* data) {
	return static_cast<size_t>(reinterpret_cast<uintptr_t>(data) - 1);
}

void GLAPIENTRY OnTessVertex(void* vertexData, void* runData) {
	// With separate triangles the corners arrive in threes, which lets TessellatePolygons split
	// the list by position alone.
	static_cast<TessellationRun*>(runData)->corners.push_back(static_cast<uint32_t>(DataToIndex(vertexData)));
}

// Registered only so that the tessellator hands out separate triangles, never fans or strips.
void GLAPIENTRY OnTessEdgeFlag(GLboolean, void*) {}

// An intersection or a merge of vertices: a record at the tessellator's
// position, coloured like its heaviest contributor, with the contributors'
// normals blended.
void GLAPIENTRY OnTessCombine(GLdouble coords[3], void* vertexData[4], GLfloat weight[4], void** outData, void* runData) {
	TessellationRun& run = *static_cast<TessellationRun*>(runData);
	FVertex made(QXMetaVec2D<float>(static_cast<float>(coords[0]), static_cast<float>(coords[1])));
	float heaviest = -1.0f;
	QXMetaVec2D<float> normal(0.0f, 0.0f);
	for (int i = 0; i < 4; ++i) {
		// Fewer than four vertices may contribute, and unused slots are null. The + 1 in
		// IndexToData keeps vertex 0 from looking like one of them.
		if (!vertexData[i]) continue;
		const FVertex& source = run.records[DataToIndex(vertexData[i])];
		// Starting from -1 lets a weight of 0 still give a colour; on a tie the earlier
		// contributor wins.
		if (weight[i] > heaviest) {
			heaviest = weight[i];
			made.color = source.color;
		}
		normal.x += weight[i] * source.normal.x;
		normal.y += weight[i] * source.normal.y;
	}
	if (normal.Length() > 0.0f) normal.Norm();
	made.normal = normal;
	// Appended only after the loop, since growing the list could leave the source references
	// dangling.
	run.records.push_back(made);
	*outData = IndexToData(run.records.size() - 1);
}

void GLAPIENTRY OnTessError(GLenum, void* runData) {
	// Only noted here; TessellatePolygons looks at it once the polygon has ended.
	static_cast<TessellationRun*>(runData)->failed = true;
}

template <typename Callback>
void SetTessCallback(GLUtesselator* tess, GLenum which, Callback callback) {
	gluTessCallback(tess, which, reinterpret_cast<_GLUfuncptr>(callback));
}

// --- slab output

struct HandPlacement {
	bool left;
	QXMetaVec3D<float> depthAxis;

	explicit HandPlacement(uint32_t hand) : left(hand == TarnwickGeometryGenerator::HAND_LEFT) {
		depthAxis = left ? QXMetaVec3D<float>(1.0f, 0.0f, 0.0f) : QXMetaVec3D<float>(0.0f, 1.0f, 0.0f);
	}
	// Outline y goes to z. Outline x goes to y for the left hand and to x otherwise, and the depth
	// takes the remaining axis. A counter-clockwise outline therefore faces +x on the left and -y
	// on the right, so windings depend on the hand.
	QXMetaVec3D<float> Point(const QXMetaVec2D<float>& p, float depth) const {
		return left ? QXMetaVec3D<float>(depth, p.x, p.y) : QXMetaVec3D<float>(p.x, depth, p.y);
	}
	QXMetaVec3D<float> Normal(const QXMetaVec2D<float>& n) const {
		return left ? QXMetaVec3D<float>(0.0f, n.x, n.y) : QXMetaVec3D<float>(n.x, 0.0f, n.y);
	}
};

QXMetaVec3D<float> Scaled(QXMetaVec3D<float> v, float s) {
	v.Scale(s);
	return v;
}

// The length must not be 0. Callers meet this by adding a unit depth axis to an outline normal at
// right angles to it, so the sum is at least 1 long even when the outline normal is zero.
QXMetaVec3D<float> Normalized(QXMetaVec3D<float> v) {
	const float length = v.Length();
	v.Scale(1.0f / length);
	return v;
}

// Vertex bytes are the host's floats and colour as they lie in memory.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "vertex buffers hold little-endian values");

// One write per vertex rather than one per value: the stream clips at the
// reserved size byte by byte either way.
void PutVec3(uint8_t* at, const QXMetaVec3D<float>& v) {
	memcpy(at, &v.x, 4);
	memcpy(at + 4, &v.y, 4);
	memcpy(at + 8, &v.z, 4);
}

// Position at byte 0, normal at 12, packed colour at 24: FLAT_VERTEX_SIZE has to cover these 28
// bytes.
void WriteFlatVertex(QXStream& flat, const QXMetaVec3D<float>& position, const QXMetaVec3D<float>& normal, uint32_t color) {
	uint8_t vertex[TarnwickGeometryGenerator::FLAT_VERTEX_SIZE];
	PutVec3(vertex, position);
	PutVec3(vertex + 12, normal);
	memcpy(vertex + 24, &color, 4);
	flat.WriteBytes(vertex, sizeof(vertex));
}

// The flat layout without its colour, 24 bytes in all.
void WriteSmoothVertex(QXStream& smooth, const QXMetaVec3D<float>& position, const QXMetaVec3D<float>& normal) {
	uint8_t vertex[TarnwickGeometryGenerator::SMOOTH_VERTEX_SIZE];
	PutVec3(vertex, position);
	PutVec3(vertex + 12, normal);
	smooth.WriteBytes(vertex, sizeof(vertex));
}

} // namespace

TarnwickGeometryGenerator::TarnwickGeometryGenerator() {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOLuaClass* TarnwickGeometryGenerator::GetLuaClass() {
	return KIVOLuaSingletonClass<TarnwickGeometryGenerator>::Get();
}

void TarnwickGeometryGenerator::RegisterLuaType() {
	KIVOLuaSingletonClass<TarnwickGeometryGenerator>::Get()->FinishRegistration();
}

void TarnwickGeometryGenerator::FillClassTable(KIVOLuaState& state) {
	// Scripts hand one of these back as argument 7 of createLegGeometry.
	state.SetField(-1, "HAND_LEFT", static_cast<uint32_t>(HAND_LEFT));
	state.SetField(-1, "HAND_RIGHT", static_cast<uint32_t>(HAND_RIGHT));
	const luaL_Reg functions[] = {
		{"createLegGeometry", _createLegGeometry},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

// --- argument readers

void TarnwickGeometryGenerator::ReadColoredSegments(KIVOLuaState& state, int index, FPolygonList& segments) {
	segments.clear();
	// A segment is eight numbers: x and y of both ends, then red, green, blue and alpha. The
	// division drops an incomplete tail: 19 values give 2 segments, and the last 3 are not read.
	const size_t count = lua_objlen(state, index) / 8;
	float record[8];
	size_t taken = 0;
	TableWalk walk(state, index);
	// a table with holes below its length ends its walk early
	while (taken < count * 8 && walk.Next()) {
		record[taken % 8] = walk.Number();
		// The segment is built only when taken reaches a multiple of 8, so a walk that ends in the
		// middle of a record leaves that record out.
		if (++taken % 8) continue;
		const uint32_t color = QXPackedColor::PackFloatRGBA(record[4], record[5], record[6], record[7]);
		segments.push_back(FVertexList {FVertex(QXMetaVec2D<float>(record[0], record[1]), color),
			FVertex(QXMetaVec2D<float>(record[2], record[3]), color)});
	}
}

// Values alternate between x and y, and a last x without its y is dropped: {1, 2, 3} gives the one
// point (1, 2).
void TarnwickGeometryGenerator::ReadPointList(KIVOLuaState& state, int index, FVertexList& points) {
	points.clear();
	float x = 0.0f;
	bool haveX = false;
	TableWalk walk(state, index);
	while (walk.Next()) {
		if (!haveX) {
			x = walk.Number();
		} else {
			points.emplace_back(QXMetaVec2D<float>(x, walk.Number()));
		}
		haveX = !haveX;
	}
}

// Each value in the table gives one entry. The string "12" reads 12, "12x" also 12, and "x" reads
// 0, as does a value that is not a string. PushColumnSpans writes its keys as strings too, so they
// can be passed back in.
void TarnwickGeometryGenerator::ReadIndexList(KIVOLuaState& state, int index, STLArray<int32_t>& indices) {
	indices.clear();
	TableWalk walk(state, index);
	while (walk.Next()) {
		int32_t value = 0;
		// only strings count; atoi's overflow is undefined, strtol's saturates
		if (lua_type(state, -1) == LUA_TSTRING) {
			const long parsed = strtol(lua_tostring(state, -1), nullptr, 10);
			if (parsed > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
			else if (parsed < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();
			else value = static_cast<int32_t>(parsed);
		}
		indices.push_back(value);
	}
}

// --- outline construction

void TarnwickGeometryGenerator::BuildPointBoxes(const FVertexList& points, FPolygonList& boxes, float size, bool withExtras,
	FPolygonList& squares, FPolygonList& bigSquares) {
	// counter-clockwise from the top-left corner
	auto square = [](const QXMetaVec2D<float>& p, float halfWidth, float halfHeight) {
		return FVertexList {FVertex(QXMetaVec2D<float>(p.x - halfWidth, p.y + halfHeight)),
			FVertex(QXMetaVec2D<float>(p.x - halfWidth, p.y - halfHeight)),
			FVertex(QXMetaVec2D<float>(p.x + halfWidth, p.y - halfHeight)),
			FVertex(QXMetaVec2D<float>(p.x + halfWidth, p.y + halfHeight))};
	};
	boxes.clear();
	if (withExtras) {
		squares.clear();
		bigSquares.clear();
	}
	for (const FVertex& point : points) {
		// Three shapes for three uses: the box cuts the outline, the plain square is joined to the
		// bands, and the big square notches them before the columns are taken. At size 10 their
		// half extents are 10.01 by 12, 10 by 10 and 12 by 12.
		boxes.push_back(square(point.position, kBoxHalfWidth * size, kBoxHalfHeight * size));
		if (!withExtras) continue;
		squares.push_back(square(point.position, size, size));
		bigSquares.push_back(square(point.position, kBoxHalfHeight * size, kBoxHalfHeight * size));
	}
}

void TarnwickGeometryGenerator::ClipStrokes(const FPolygonList& segments, float size, float arcTolerance, const FPolygonList& boxes,
	FPolygonList& outline, FOrientationList& orientation, bool withExtras, float extraArcTolerance, float columnPitch,
	const STLArray<int32_t>& columnIndices, const FPolygonList& squares, const FPolygonList& bigSquares, FPolygonList& extraUnion,
	FOrientationList& extraUnionOrientation, FPolygonList& extraColumns) {

	// Emptied up front, so a stage that fails or is skipped leaves empty lists, which the later
	// steps treat as nothing to do.
	outline.clear();
	orientation.clear();
	extraUnion.clear();
	extraUnionOrientation.clear();
	extraColumns.clear();

	const Paths strokePaths = ToIntPaths(segments);
	ClipperLib::Clipper clipper;

	// The two stages fail independently: an outline lost to an exception does not stop the extras,
	// and lost extras leave the outline in place.
	RunClipperStage("outline", [&] {
		Paths bands;
		OffsetStrokes(strokePaths, size, arcTolerance, bands);
		Paths cut;
		RunBoolean(clipper, ClipperLib::ctDifference, bands, ToIntPaths(boxes), cut);
		FromIntPaths(cut, outline);
		FillOrientation(cut, orientation);
	});
	// half-built lists must not reach the later stages
	if (outline.size() != orientation.size()) {
		// The sizes differ when an exception strikes after FromIntPaths has filled the outline but
		// before its orientations are complete.
		outline.clear();
		orientation.clear();
	}

	if (!withExtras) return;
	const bool built = RunClipperStage("extras", [&] {
		Paths wideBands;
		// These bands are as wide as the outline's; only the arc tolerance differs.
		OffsetStrokes(strokePaths, size, extraArcTolerance, wideBands);
		Paths joined;
		RunBoolean(clipper, ClipperLib::ctUnion, wideBands, ToIntPaths(squares), joined);
		Paths notched;
		// The notches serve the column intersection alone; the joined outline keeps its bands
		// whole.
		RunBoolean(clipper, ClipperLib::ctDifference, wideBands, ToIntPaths(bigSquares), notched);
		Paths inColumns;
		RunBoolean(clipper, ClipperLib::ctIntersection, ColumnRectangles(columnIndices, columnPitch, size), notched, inColumns);
		FromIntPaths(joined, extraUnion);
		FromIntPaths(inColumns, extraColumns);
		FillOrientation(joined, extraUnionOrientation);
	});
	if (!built) {
		extraUnion.clear();
		extraUnionOrientation.clear();
		extraColumns.clear();
	}
}

// A normal is the mean of the two edge directions at a vertex, weighted by edge length and turned
// by a quarter. Only positions are read and only normals written, so vertices do not influence
// each other. A polygon without an orientation entry is handled like a hole.
void TarnwickGeometryGenerator::ComputeOutlineNormals(FPolygonList& outline, const FOrientationList& orientation) {
	for (size_t polygonIndex = 0; polygonIndex < outline.size(); ++polygonIndex) {
		FVertexList& polygon = outline[polygonIndex];
		const bool outer = polygonIndex < orientation.size() && orientation[polygonIndex];
		const size_t n = polygon.size();
		for (size_t i = 0; i < n; ++i) {
			const QXMetaVec2D<float>& here = polygon[i].position;
			// Both vectors point against the walking direction: a leads from the next vertex to
			// this one, b from this one to the previous.
			QXMetaVec2D<float> a = here - polygon[(i + 1) % n].position;
			QXMetaVec2D<float> b = polygon[(i + n - 1) % n].position - here;
			const float la = a.Length();
			const float lb = b.Length();
			QXMetaVec2D<float>& normal = polygon[i].normal;

			// Close integer points can land on one float: a zero edge has no
			// direction, so the other edge alone decides.
			if (la == 0.0f || lb == 0.0f) {
				// A polygon of a single vertex is its own neighbour on both sides, so both lengths
				// are 0 and it gets a zero normal.
				QXMetaVec2D<float>& edge = (la == 0.0f) ? b : a;
				if (edge.Length() == 0.0f) {
					normal.Init(0.0f, 0.0f);
				} else {
					edge.Norm();
					edge.Rotate90Clockwise();
					normal = edge;
				}
				continue;
			}
			a.Norm();
			b.Norm();

			// a left turn by a right angle on an outer boundary, as a point
			// box cuts into a band: the normal points straight up or down
			if (outer && QXFloat::IsClose(b.x, a.y, kRightAngleTolerance) && QXFloat::IsClose(b.y, -a.x, kRightAngleTolerance)) {
				// At a band's lower right corner, reached going right and left going up, b is (-1,
				// 0) and a is (0, -1), which gives (0, -1). At the upper right corner b is (0, -1)
				// and a is (1, 0), which gives (0, 1).
				if (b.x > 0.0f || a.x > 0.0f) normal.Init(0.0f, 1.0f);
				else if (b.x < 0.0f || a.x < 0.0f) normal.Init(0.0f, -1.0f);
				continue;
			}

			a.Rotate90Clockwise();
			b.Rotate90Clockwise();
			// The longer edge weighs more: with la = 3 and lb = 1, a counts 0.75 and b 0.25.
			const float w = la / (la + lb);
			a.Scale(w);
			b.Scale(1.0f - w);
			normal = a + b;
			normal.Norm();
		}
	}
}

// --- colouring and tessellation

void TarnwickGeometryGenerator::AssignPolygonColors(FPolygonList& polygons, const FPolygonList& segments, const FOrientationList& orientation) {
	// Outer boundaries are painted first, because holes copy their colour from them. An outline
	// merged from several segments takes the colour of the first end point, in segment order, that
	// lies within its boundary. Holes are not consulted, so an end point inside a hole still
	// counts.
	FVertexList endPoints;
	endPoints.reserve(segments.size() * 2);
	for (const FVertexList& segment : segments) endPoints.insert(endPoints.end(), segment.begin(), segment.end());

	// These point into polygons, so that list must keep its size throughout the method; repainting
	// vertices leaves the pointers valid.
	STLArray<const FVertexList*> outers;
	for (size_t i = 0; i < polygons.size() && i < orientation.size(); ++i) {
		if (!orientation[i]) continue;
		uint32_t color = 0;
		for (const FVertex& endPoint : endPoints) {
			if (Contains(polygons[i], endPoint.position)) {
				color = endPoint.color;
				break;
			}
		}
		// 0 stands for not found, so a segment colour that packs to 0 also ends up here.
		if (!color) {
			KIVOLogPrintf("Warning, found no color for polygon, defaulting to black\n");
			color = kDefaultColor;
		}
		PaintPolygon(polygons[i], color);
		outers.push_back(&polygons[i]);
	}

	for (size_t i = 0; i < polygons.size() && i < orientation.size(); ++i) {
		if (orientation[i] || polygons[i].empty()) continue;
		const FVertexList* container = nullptr;
		for (const FVertexList* outer : outers) {
			// The first vertex stands for the whole hole, and the first boundary found around it
			// is taken, which need not be the innermost.
			if (!outer->empty() && Contains(*outer, polygons[i].front().position)) {
				container = outer;
				break;
			}
		}
		if (!container) KIVOLogPrintf("Warning, found no polygon including hole, defaulting to black\n");
		PaintPolygon(polygons[i], container ? container->front().color : kDefaultColor);
	}
}

bool TarnwickGeometryGenerator::TessellatePolygons(const FPolygonList& polygons, FPolygonList& triangles) {
	GLUtesselator* tess = gluNewTess();
	if (!tess) {
		KIVOLogPrintf("TarnwickGeometryGenerator: no tessellator, the leg has no faces\n");
		return false;
	}
	TessellationRun run;
	run.records.reserve(CountPolygonVertices(polygons));
	// GLU reads the coordinates when the polygon ends, so they live until then
	STLArray<GLdouble> coords;
	coords.reserve(run.records.capacity() * 3);

	// Holes run clockwise and bring the winding back to 0, so they stay open, just as under the
	// fill rule used in RunBoolean.
	gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_POSITIVE);
	// counter-clockwise with y up counts as positive, whatever the contours
	gluTessNormal(tess, 0.0, 0.0, 1.0);
	SetTessCallback(tess, GLU_TESS_VERTEX_DATA, OnTessVertex);
	SetTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, OnTessEdgeFlag);
	SetTessCallback(tess, GLU_TESS_COMBINE_DATA, OnTessCombine);
	SetTessCallback(tess, GLU_TESS_ERROR_DATA, OnTessError);

	// All coordinates are in place before the first gluTessVertex call, because GLU is given
	// addresses and a growing array would move them. Later growth in OnTessCombine touches the
	// records alone.
	for (const FVertexList& polygon : polygons) {
		for (const FVertex& vertex : polygon) {
			run.records.push_back(vertex);
			coords.push_back(vertex.position.x);
			coords.push_back(vertex.position.y);
			coords.push_back(0.0);
		}
	}
	// The run passed here comes back as runData in the callbacks.
	gluTessBeginPolygon(tess, &run);
	// Counts on across contours, following the order in which records and coords were filled.
	size_t next = 0;
	for (const FVertexList& polygon : polygons) {
		gluTessBeginContour(tess);
		for (size_t i = 0; i < polygon.size(); ++i, ++next) gluTessVertex(tess, &coords[next * 3], IndexToData(next));
		gluTessEndContour(tess);
	}
	gluTessEndPolygon(tess);
	gluDeleteTess(tess);

	// The tessellator is already freed, so both ways out release it. On failure triangles is left
	// as it came in.
	if (run.failed) {
		KIVOLogPrintf("TarnwickGeometryGenerator: tessellation failed, the leg has no faces\n");
		return false;
	}
	const size_t count = run.corners.size() / 3;
	triangles.reserve(triangles.size() + count);
	for (size_t t = 0; t < count; ++t) {
		const uint32_t* corner = &run.corners[t * 3];
		// These are copies, so a later change to the outline does not reach them.
		triangles.push_back(FVertexList {run.records[corner[0]], run.records[corner[1]], run.records[corner[2]]});
	}
	return true;
}

size_t TarnwickGeometryGenerator::CountPolygonVertices(const FPolygonList& polygons) {
	size_t count = 0;
	for (const FVertexList& polygon : polygons) count += polygon.size();
	return count;
}

// --- slab output

void TarnwickGeometryGenerator::WriteFaceTriangles(QXStream& flat, QXStream& smooth, const FPolygonList& triangles, uint32_t hand,
	float faceDepth, float faceSign, bool isFront) {
	const HandPlacement placement(hand);
	// Under the right hand's placement a counter-clockwise triangle faces down the depth axis,
	// which is the way out of the front at depth - size. Just that face keeps the tessellator's
	// corner order; the other cases run it backwards.
	const bool forward = (hand == HAND_RIGHT) && isFront;
	const QXMetaVec3D<float> faceNormal = Scaled(placement.depthAxis, faceSign);
	for (const FVertexList& triangle : triangles) {
		const size_t k = triangle.size();
		for (size_t j = 0; j < k; ++j) {
			const FVertex& corner = triangle[forward ? j : k - 1 - j];
			const QXMetaVec3D<float> position = placement.Point(corner.position, faceDepth);
			WriteFlatVertex(flat, position, faceNormal, corner.color);
			// The smooth normal lies halfway between the face and the outline normal; a corner
			// whose outline normal is zero gets the plain face normal.
			WriteSmoothVertex(smooth, position, Normalized(faceNormal + placement.Normal(corner.normal)));
		}
	}
}

void TarnwickGeometryGenerator::WriteSideWalls(QXStream& flat, QXStream& smooth, const FPolygonList& outline, uint32_t hand, float depth,
	float size) {
	const HandPlacement placement(hand);
	const float front = depth - size;
	const float back = depth + size;
	// the other hand's placement is mirrored: swapping the depths keeps the
	// walls facing outwards
	const float nextFirst = placement.left ? front : back;
	const float nextSecond = placement.left ? back : front;
	for (const FVertexList& polygon : outline) {
		const size_t n = polygon.size();
		// One quad for each edge from vertex j to the next, the last edge closing the loop. That
		// makes six vertices per outline vertex, a number the size computed in _createLegGeometry
		// relies on.
		for (size_t j = 0; j < n; ++j) {
			const FVertex& cur = polygon[j];
			const FVertex& next = polygon[(j + 1) % n];
			const QXMetaVec3D<float> p[4] = {placement.Point(next.position, nextFirst), placement.Point(next.position, nextSecond),
				placement.Point(cur.position, nextSecond), placement.Point(cur.position, nextFirst)};
			const float sides[4] = {nextFirst, nextSecond, nextSecond, nextFirst};
			const QXMetaVec3D<float> nextNormal = placement.Normal(next.normal);
			const QXMetaVec3D<float> curNormal = placement.Normal(cur.normal);
			const QXMetaVec3D<float> o[4] = {nextNormal, nextNormal, curNormal, curNormal};
			QXMetaVec3D<float> smoothNormals[4];
			for (int c = 0; c < 4; ++c) {
				// The exact comparison works because sides holds copies of front and back. Front
				// corners lean down the depth axis, back corners up it.
				smoothNormals[c] = Normalized(o[c] + Scaled(placement.depthAxis, sides[c] == front ? -1.0f : 1.0f));
			}
			// Two triangles that share the diagonal from corner 0 to corner 2 and turn the same
			// way round.
			static const int kOrder[6] = {0, 2, 3, 0, 1, 2};
			// The colour of either end would do, since AssignPolygonColors paints a polygon in one
			// colour.
			for (int c : kOrder) WriteFlatVertex(flat, p[c], o[c], cur.color);
			for (int c : kOrder) WriteSmoothVertex(smooth, p[c], smoothNormals[c]);
		}
	}
}

// --- result tables

void TarnwickGeometryGenerator::PushColoredPolygons(KIVOLuaState& state, const FPolygonList& polygons) {
	// At most three values are on the stack at once: the list, one polygon's table and the number
	// being stored.
	state.Reserve(3);
	lua_createtable(state, static_cast<int>(polygons.size()), 0);
	for (size_t i = 0; i < polygons.size(); ++i) {
		const FVertexList& polygon = polygons[i];
		// Four colour channels, then x and y of each vertex, so a triangle takes 10 slots. Holes
		// are listed like outer boundaries, with no mark to tell them apart.
		lua_createtable(state, static_cast<int>(polygon.size() * 2 + 4), 0);
		const QXColorVec color = QXPackedColor::ToColorVec(polygon.empty() ? 0 : polygon.front().color);
		const float channels[4] = {color.r, color.g, color.b, color.a};
		int slot = 1;
		for (float channel : channels) {
			lua_pushnumber(state, channel);
			lua_rawseti(state, -2, slot++);
		}
		for (const FVertex& vertex : polygon) {
			lua_pushnumber(state, vertex.position.x);
			lua_rawseti(state, -2, slot++);
			lua_pushnumber(state, vertex.position.y);
			lua_rawseti(state, -2, slot++);
		}
		lua_rawseti(state, -2, static_cast<int>(i + 1));
	}
}

int32_t TarnwickGeometryGenerator::ColumnKey(float centre, float columnPitch) {
	// Reverses the index * pitch of ColumnRectangles by rounding to the nearest whole number,
	// halves upwards: a centre of 5.9 with a pitch of 2 gives 2.95 and so key 3.
	const float quotient = centre / columnPitch;
	// a pitch of 0 gives an infinite or undefined quotient: it saturates
	return QXSaturate<int32_t>(std::floor(static_cast<double>(quotient) + 0.5));
}

void TarnwickGeometryGenerator::PushColumnSpans(KIVOLuaState& state, const FPolygonList& columns, float columnPitch) {
	// Each polygon gives three entries: key, lowest y and highest y. A column that the notches cut
	// into pieces repeats its key for each piece.
	state.Reserve(3);
	lua_createtable(state, static_cast<int>(columns.size() * 3), 0);
	int slot = 1;
	for (const FVertexList& polygon : columns) {
		// the polygon's own extremes, so a column beyond x = ±1000 still gets its key
		float lowX = polygon.empty() ? 0.0f : polygon.front().position.x;
		float highX = lowX;
		float lowY = polygon.empty() ? 0.0f : polygon.front().position.y;
		float highY = lowY;
		for (const FVertex& vertex : polygon) {
			lowX = std::fmin(lowX, vertex.position.x);
			highX = std::fmax(highX, vertex.position.x);
			lowY = std::fmin(lowY, vertex.position.y);
			highY = std::fmax(highY, vertex.position.y);
		}
		// Room enough for the longest key, -2147483648, at 11 characters and the closing zero.
		char key[16];
		// The middle of a piece lies within size of its column's centre, so it rounds to that
		// column's index as long as size is below half the pitch.
		snprintf(key, sizeof(key), "%" PRId32, ColumnKey((lowX + highX) / 2.0f, columnPitch));
		lua_pushstring(state, key);
		lua_rawseti(state, -2, slot++);
		lua_pushnumber(state, lowY);
		lua_rawseti(state, -2, slot++);
		lua_pushnumber(state, highY);
		lua_rawseti(state, -2, slot++);
	}
}

// --- script interface

int TarnwickGeometryGenerator::_createLegGeometry(lua_State* L) {
	KIVOLuaState state(L);
	// A refused call returns nothing, even with extras asked for, so a script has to expect
	// missing tables.
	if (!state.MatchSignature(1, kSignature, true)) return 0;

	KIVOVertexBuffer* flatBuffer = state.GetLuaObject<KIVOVertexBuffer>(1, true);
	KIVOVertexBuffer* smoothBuffer = state.GetLuaObject<KIVOVertexBuffer>(2, true);
	if (!flatBuffer || !smoothBuffer) {
		KIVOLogPrintf("TarnwickGeometryGenerator.createLegGeometry: arguments 1 and 2 must be vertex buffers\n");
		return 0;
	}
	const KIVOVertexFormat* format = flatBuffer->ResolveFormat();
	if (!format) {
		KIVOLogPrintf("TarnwickGeometryGenerator.createLegGeometry: the flat buffer has no vertex format\n");
		return 0;
	}

	const float size = state.ReadValue<float>(5, 0.0f);
	const float arcTolerance = state.ReadValue<float>(6, 0.0f);
	const uint32_t hand = state.ReadValue<uint32_t>(7, 0);
	const float depth = state.ReadValue<float>(8, 0.0f);
	const bool withExtras = state.ReadValue<bool>(9, false);
	const float extraArcTolerance = state.ReadValue<float>(10, 0.0f);
	const float columnPitch = state.ReadValue<float>(11, 0.0f);

	FPolygonList segments;
	FVertexList points;
	STLArray<int32_t> columnIndices;
	ReadColoredSegments(state, 3, segments);
	ReadPointList(state, 4, points);
	if (withExtras) ReadIndexList(state, 12, columnIndices);

	FPolygonList boxes, squares, bigSquares, outline, extraUnion, extraColumns, triangles;
	FOrientationList orientation, extraUnionOrientation;
	BuildPointBoxes(points, boxes, size, withExtras, squares, bigSquares);
	ClipStrokes(segments, size, arcTolerance, boxes, outline, orientation, withExtras, extraArcTolerance, columnPitch, columnIndices,
		squares, bigSquares, extraUnion, extraUnionOrientation, extraColumns);
	ComputeOutlineNormals(outline, orientation);
	AssignPolygonColors(outline, segments, orientation);
	// The joined outline needs colours but no normals, as PushColoredPolygons reads only positions
	// and the colour.
	AssignPolygonColors(extraUnion, segments, extraUnionOrientation);
	// The result can be ignored: on failure triangles stays empty, and the side walls are still
	// written.
	TessellatePolygons(outline, triangles);

	// Both buffers take the flat buffer's stride. The count is worked out
	// wide: a wrapped 32-bit size would reserve too little.
	const uint64_t vertexCount = 6 * static_cast<uint64_t>(triangles.size()) + 6 * static_cast<uint64_t>(CountPolygonVertices(outline));
	// Six vertices per triangle, three for each face, and six per outline edge. A square of 4
	// vertices and 2 triangles needs 12 + 24 = 36, or 1008 bytes at a stride of 28.
	const uint64_t byteCount = vertexCount * format->GetVertexSize();
	if (byteCount > std::numeric_limits<uint32_t>::max()) {
		KIVOLogPrintf("TarnwickGeometryGenerator.createLegGeometry: %" PRIu64 " bytes of vertices do not fit a vertex buffer\n", byteCount);
		return 0;
	}
	// A buffer whose block cannot be had is left empty by its own rule; the
	// other is not touched after that.
	for (KIVOVertexBuffer* buffer : {flatBuffer, smoothBuffer}) {
		buffer->ReserveBytes(static_cast<uint32_t>(byteCount));
		// With no geometry to build byteCount is 0, and a stream without room is then no failure.
		if (byteCount && !buffer->GetStream().GetCapabilities()) {
			KIVOLogPrintf("TarnwickGeometryGenerator.createLegGeometry: no memory for %" PRIu64 " bytes of vertices\n", byteCount);
			return 0;
		}
	}

	QXStream& flat = flatBuffer->GetStream();
	QXStream& smooth = smoothBuffer->GetStream();
	// Both buffers get the same corners in the same order, so vertex i of one matches vertex i of
	// the other. The faces lie at depth - size and depth + size, which makes the slab 2 * size
	// thick.
	WriteFaceTriangles(flat, smooth, triangles, hand, depth - size, -1.0f, true);
	WriteFaceTriangles(flat, smooth, triangles, hand, depth + size, -1.0f, false);
	WriteSideWalls(flat, smooth, outline, hand, depth, size);

	if (!withExtras) return 0;
	// The push order is the order of the script's results: joined outlines first, column spans
	// second.
	PushColoredPolygons(state, extraUnion);
	PushColumnSpans(state, extraColumns, columnPitch);
	return 2;
}
