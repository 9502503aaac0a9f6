// The leg generator from a script against its reference in the same binary
// and on the same input, so one run gives the ratio: N legs of 40 strokes
// and 6 path points (no extras) through TarnwickGeometryGenerator
// .createLegGeometry, against the same Clipper offset and difference and the
// same GLU tessellation made bare, with nothing coloured, normalised or written.

#include "BenchEngineState.h"
#include "game/AKUTarnwick.h"
#include "game/LegBuffersScript.h"
#include "kivo-sim/sim/AKUSim.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>
#include <clipper.hpp>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int kSegments = 40;
const int kPathPoints = 6;
const float kSize = 0.5f;
// How far a chord may stray from a rounded join or end, in the same units as kSize. Both sides get
// the same value, because a finer tolerance means more outline vertices and so more work to
// tessellate.
const float kArcTolerance = 0.05f;

// A zig-zag of 40 strokes, 2 units each, and path points on every 7th joint.
struct LegInput {
	std::vector<float> segments;  // x1, y1, x2, y2 per stroke
	std::vector<float> points;

	LegInput() {
		for (int i = 0; i < kSegments; ++i) {
			const float x = static_cast<float>(i) * 1.5f;
			// Each stroke starts where the one before ended: stroke 0 runs (0, 0) to (1.5, 1),
			// stroke 1 from there to (3, 0).
			segments.insert(segments.end(), {x, (i % 2) ? 1.0f : 0.0f, x + 1.5f, (i % 2) ? 0.0f : 1.0f});
		}
		for (int p = 1; p <= kPathPoints; ++p) {
			// The joints are 6, 12 and so on to 36, all even, so the points lie at y 0 with x from
			// 9 to 54.
			const int joint = p * 6;
			points.insert(points.end(), {static_cast<float>(joint) * 1.5f, (joint % 2) ? 1.0f : 0.0f});
		}
	}
};

const LegInput& Input() {
	static const LegInput input;
	return input;
}

// Writes the values as a Lua table constructor, with extra added after each full group of stride
// values. With stride 4 and four extra numbers, a stroke becomes eight entries. Lua accepts the
// trailing comma.
std::string LuaList(const std::vector<float>& values, int stride, const char* extra) {
	std::string list = "{";
	for (size_t i = 0; i < values.size(); ++i) {
		list += std::to_string(values[i]) + ",";
		if ((i + 1) % stride == 0) list += extra;
	}
	return list + "}";
}

lua_State* EngineState() {
	static lua_State* const state = MakeBenchEngineState(AKUSimSetupContext, AKUTarnwickGeometrySetupContext);
	return state;
}

// The script is compiled and its inputs built before timing. The timed function reaches them as
// upvalues and passes the same columns table to each call.
void BM_LegsFromLua(benchmark::State& state) {
	lua_State* L = EngineState();
	const std::string chunk =
		std::string(LegBuffersScript()) + "local flat, smooth = flat, smooth\n"
		"local segments = " + LuaList(Input().segments, 4, "0.2,0.6,0.3,1,") + "\n"
		"local points = " + LuaList(Input().points, 2, "") + "\n"
		"local create, columns = TarnwickGeometryGenerator.createLegGeometry, {}\n"
		"return function(n) for i = 1, n do\n"
		"  create(flat, smooth, segments, points, " + std::to_string(kSize) + ", " + std::to_string(kArcTolerance) +
		", 1, 0, false, 0, 1, columns)\n"
		"end end\n";
	if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
		fprintf(stderr, "%s\n", lua_tostring(L, -1));
		abort();
	}
	// lua_call pops the function it runs, so this copy stays on the stack to be pushed again for
	// each iteration.
	const int loop = lua_gettop(L);
	const int legs = static_cast<int>(state.range(0));
	for (auto _ : state) {
		lua_pushvalue(L, loop);
		lua_pushinteger(L, legs);
		lua_call(L, 1, 0);
	}
	lua_settop(L, loop - 1);
	state.SetItemsProcessed(state.iterations() * legs);
}

// --- the bare reference

ClipperLib::cInt Units(float value) {
	// Clipper works on integers: 1.5 becomes 150000, and any remaining fraction is cut off.
	return static_cast<ClipperLib::cInt>(value * 100000.0f);
}

void GLAPIENTRY CountCorner(void*, void* data) {
	++*static_cast<size_t*>(data);
}

// While an edge flag callback is set, GLU emits only separate triangles, not fans or strips, so
// the corner count is three per triangle.
void GLAPIENTRY NoEdgeFlag(GLboolean, void*) {}

// GLU needs this callback wherever contours cross or touch. Reusing an existing vertex's data is
// enough here, since corners are counted and their data is not read.
void GLAPIENTRY Combine(GLdouble*, void* vertexData[4], GLfloat*, void** outData, void*) {
	*outData = vertexData[0];
}

size_t BareLeg(const LegInput& input) {
	ClipperLib::Paths strokes;
	for (size_t i = 0; i < input.segments.size(); i += 4) {
		strokes.push_back({ClipperLib::IntPoint(Units(input.segments[i]), Units(input.segments[i + 1])),
			ClipperLib::IntPoint(Units(input.segments[i + 2]), Units(input.segments[i + 3]))});
	}
	ClipperLib::Paths boxes;
	for (size_t i = 0; i < input.points.size(); i += 2) {
		const float x = input.points[i], y = input.points[i + 1];
		const float w = 1.001f * kSize, h = 1.2f * kSize;
		// The corners run counter-clockwise, giving the winding of 1 that the positive fill rule
		// below needs. In clockwise order the box would cut nothing.
		boxes.push_back({ClipperLib::IntPoint(Units(x - w), Units(y + h)), ClipperLib::IntPoint(Units(x - w), Units(y - h)),
			ClipperLib::IntPoint(Units(x + w), Units(y - h)), ClipperLib::IntPoint(Units(x + w), Units(y + h))});
	}
	ClipperLib::ClipperOffset offset;
	offset.ArcTolerance = kArcTolerance * 100000.0f;
	offset.AddPaths(strokes, ClipperLib::jtRound, ClipperLib::etOpenRound);
	ClipperLib::Paths bands;
	offset.Execute(bands, kSize * 100000.0f);
	ClipperLib::Clipper clipper;
	clipper.AddPaths(bands, ClipperLib::ptSubject, true);
	clipper.AddPaths(boxes, ClipperLib::ptClip, true);
	ClipperLib::Paths outline;
	clipper.Execute(ClipperLib::ctDifference, outline, ClipperLib::pftPositive, ClipperLib::pftPositive);

	// Filled completely before tessellation, because GLU keeps pointers into it until
	// gluTessEndPolygon and a growing vector could move its elements.
	std::vector<GLdouble> coords;
	for (const ClipperLib::Path& path : outline) {
		for (const ClipperLib::IntPoint& point : path) coords.insert(coords.end(), {point.X * 0.00001, point.Y * 0.00001, 0.0});
	}
	size_t corners = 0;
	GLUtesselator* tess = gluNewTess();
	// Clipper's holes run opposite to its outer contours, so their winding sums to 0 and they stay
	// empty.
	gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_POSITIVE);
	gluTessNormal(tess, 0, 0, 1);
	gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(CountCorner));
	gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(NoEdgeFlag));
	gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(Combine));
	gluTessBeginPolygon(tess, &corners);
	size_t next = 0;
	for (const ClipperLib::Path& path : outline) {
		gluTessBeginContour(tess);
		// The index next runs on across contours, in step with the order coords was filled.
		for (size_t i = 0; i < path.size(); ++i, ++next) gluTessVertex(tess, &coords[next * 3], &coords[next * 3]);
		gluTessEndContour(tess);
	}
	gluTessEndPolygon(tess);
	gluDeleteTess(tess);
	return corners;
}

void BM_LegsBare(benchmark::State& state) {
	const int legs = static_cast<int>(state.range(0));
	for (auto _ : state) {
		for (int i = 0; i < legs; ++i) benchmark::DoNotOptimize(BareLeg(Input()));
	}
	state.SetItemsProcessed(state.iterations() * legs);
}

} // namespace

// The share divides the fixed count by 8: 100 gives 12 iterations, and 4 gives 1.
BENCHMARK(BM_LegsFromLua)->Arg(1)->Arg(16)->Arg(128)->Apply(FixedIterationsShare<8>);
BENCHMARK(BM_LegsBare)->Arg(1)->Arg(16)->Arg(128)->Apply(FixedIterationsShare<8>);
