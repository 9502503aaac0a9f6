/*
 * Calls the outline stages directly and checks their geometry, colours and log lines without any
 * vertex buffer. BuildOutline runs them in the order they depend on each other: boxes around the
 * path points, strokes clipped against those boxes, then normals from the finished polygons. The
 * tests of colours call AssignPolygonColors or the packing on their own. Results are mostly looked
 * up by position or by extent, so that the order of polygons and vertices coming out of the
 * clipping does not matter.
 */
#include "LegFixtures.h"

#include "game/TarnwickGeometryGenerator.h"
#include "qx-util/color/QXPackedColor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

using Gen = TarnwickGeometryGenerator;

const uint32_t kRed = QXPackedColor::PackFloatRGBA(1, 0, 0, 1);
const uint32_t kGreen = QXPackedColor::PackFloatRGBA(0, 1, 0, 1);
const uint32_t kBlue = QXPackedColor::PackFloatRGBA(0, 0, 1, 1);
const uint32_t kBlack = QXPackedColor::PackFloatRGBA(0, 0, 0, 1);
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Entry i of an orientation list belongs to polygon i: true marks an outer boundary, false a hole.
// Each pair of lists must therefore stay in step.
struct Outline {
	FPolygonList polygons;
	FOrientationList orientation;
	FPolygonList extraUnion;
	FOrientationList extraUnionOrientation;
	FPolygonList extraColumns;
};

// The outline stages as the generator runs them; arc tolerance 0.01.
Outline BuildOutline(const FPolygonList& segments, const FVertexList& points, float size, bool withExtras = false,
	float columnPitch = 1.0f, const STLArray<int32_t>& columns = {}) {
	Outline outline;
	FPolygonList boxes, squares, bigSquares;
	Gen::BuildPointBoxes(points, boxes, size, withExtras, squares, bigSquares);
	Gen::ClipStrokes(segments, size, 0.01f, boxes, outline.polygons, outline.orientation, withExtras, 0.01f, columnPitch, columns,
		squares, bigSquares, outline.extraUnion, outline.extraUnionOrientation, outline.extraColumns);
	// The normals need the orientation flags, so this has to follow the clipping; only the main
	// outline gets them here.
	Gen::ComputeOutlineNormals(outline.polygons, outline.orientation);
	return outline;
}

FVertexList Points(std::initializer_list<std::pair<float, float>> points) {
	return Polygon(points);
}

// The outline vertex nearest to (x, y).
const FVertex& VertexAt(const FPolygonList& polygons, float x, float y) {
	// polygons must hold at least one vertex, or nearest stays null; the callers assert the
	// polygon count first. The reference returned points into polygons.
	const FVertex* nearest = nullptr;
	float best = std::numeric_limits<float>::max();
	for (const FVertexList& polygon : polygons) {
		for (const FVertex& vertex : polygon) {
			const float distance = std::hypot(vertex.position.x - x, vertex.position.y - y);
			if (distance < best) {
				best = distance;
				nearest = &vertex;
			}
		}
	}
	EXPECT_LT(best, 1e-3f) << "no outline vertex at " << x << ", " << y;
	return *nearest;
}

struct Extent {
	float lowX, highX, lowY, highY;
};

Extent ExtentOf(const FVertexList& polygon) {
	Extent extent {polygon[0].position.x, polygon[0].position.x, polygon[0].position.y, polygon[0].position.y};
	for (const FVertex& vertex : polygon) {
		extent.lowX = std::fmin(extent.lowX, vertex.position.x);
		extent.highX = std::fmax(extent.highX, vertex.position.x);
		extent.lowY = std::fmin(extent.lowY, vertex.position.y);
		extent.highY = std::fmax(extent.highY, vertex.position.y);
	}
	return extent;
}

void ExpectNormal(const FVertex& vertex, float x, float y) {
	EXPECT_NEAR(vertex.normal.x, x, 1e-4f) << "at " << vertex.position.x << ", " << vertex.position.y;
	EXPECT_NEAR(vertex.normal.y, y, 1e-4f) << "at " << vertex.position.x << ", " << vertex.position.y;
}

} // namespace

TEST(LegOutline, PointBoxesAreCounterClockwiseFromTheTopLeftAndSquaresComeOnlyWithExtras) {
	FPolygonList boxes, squares {Polygon({{9, 9}})}, bigSquares;
	Gen::BuildPointBoxes(Points({{1, 2}}), boxes, 10.0f, false, squares, bigSquares);
	ASSERT_EQ(boxes.size(), 1u);
	// A box reaches 1.001 sizes sideways and 1.2 sizes up and down: for point (1, 2) and size 10
	// that is 1 - 10.01 = -9.01 to 11.01 and 2 - 12 = -10 to 14.
	const float corners[4][2] = {{-9.01f, 14}, {-9.01f, -10}, {11.01f, -10}, {11.01f, 14}};
	for (int i = 0; i < 4; ++i) {
		EXPECT_FLOAT_EQ(boxes[0][i].position.x, corners[i][0]);
		EXPECT_FLOAT_EQ(boxes[0][i].position.y, corners[i][1]);
	}
	EXPECT_EQ(squares.size(), 1u) << "left alone without extras";
	EXPECT_THAT(bigSquares, IsEmpty());

	Gen::BuildPointBoxes(Points({{1, 2}, {5, 5}}), boxes, 10.0f, true, squares, bigSquares);
	// Two points give two squares, so the entry left from before was replaced. Small squares reach
	// one size, as in 1 - 10 = -9 and 2 + 10 = 12; big ones 1.2 sizes, as in 5 + 12 = 17 and 5 -
	// 12 = -7.
	ASSERT_EQ(squares.size(), 2u);
	ASSERT_EQ(bigSquares.size(), 2u);
	EXPECT_FLOAT_EQ(squares[0][0].position.x, -9);
	EXPECT_FLOAT_EQ(squares[0][0].position.y, 12);
	EXPECT_FLOAT_EQ(bigSquares[1][2].position.x, 17);
	EXPECT_FLOAT_EQ(bigSquares[1][2].position.y, -7);
}

TEST(LegOutline, WithoutSegmentsNothingIsBuiltAndWithoutPointsBandsGetRoundCaps) {
	const Outline none = BuildOutline({}, Points({{0, 0}}), 1.0f, true, 1.0f, {0});
	EXPECT_THAT(none.polygons, IsEmpty());
	EXPECT_THAT(none.orientation, IsEmpty());
	EXPECT_THAT(none.extraColumns, IsEmpty());
	// the union still holds the point's square
	ASSERT_EQ(none.extraUnion.size(), 1u);
	EXPECT_EQ(none.extraUnion[0].size(), 4u);

	// two crossing strokes join into one outer boundary reaching one size past the free ends
	const Outline bands = BuildOutline({Segment(-5, 0, 5, 0, kRed), Segment(0, -5, 0, 5, kRed)}, {}, 1.0f);
	ASSERT_EQ(bands.polygons.size(), 1u);
	EXPECT_TRUE(bands.orientation[0]);
	const Extent extent = ExtentOf(bands.polygons[0]);
	// The free ends lie at 5 and the cap adds the size 1. The arc tolerance of 0.01 is also how
	// far a flattened cap may fall short.
	EXPECT_NEAR(extent.lowX, -6, 0.01f);
	EXPECT_NEAR(extent.highY, 6, 0.01f);
	// round caps: many vertices, and every normal a unit vector
	EXPECT_GT(bands.polygons[0].size(), 20u);
	for (const FVertex& vertex : bands.polygons[0]) EXPECT_NEAR(vertex.normal.Length(), 1.0f, 1e-4f);
}

TEST(LegOutline, StrokesThroughAPathPointAreCutWithSquareCornersWhoseNormalsPointUpOrDown) {
	const float size = 0.5f;
	{
		SCOPED_TRACE("horizontal: a gap 2.002 size wide");
		const Outline cut = BuildOutline({Segment(-10, 0, 10, 0, kRed)}, Points({{0, 0}}), size);
		ASSERT_EQ(cut.polygons.size(), 2u);
		const Extent a = ExtentOf(cut.polygons[0]);
		const Extent b = ExtentOf(cut.polygons[1]);
		// The pieces may come in either order, so the gap runs from the smaller of the two right
		// ends to the larger of the two left ends: -0.5005 to 0.5005 for size 0.5.
		const float gap = std::fmax(a.lowX, b.lowX) - std::fmin(a.highX, b.highX);
		EXPECT_NEAR(gap, 2.002f * size, 1e-4f);
		// At a cut corner the side edge of the cut has no say: the normal is straight up or down,
		// as along the band itself.
		for (float x : {-1.001f * size, 1.001f * size}) {
			ExpectNormal(VertexAt(cut.polygons, x, size), 0, 1);
			ExpectNormal(VertexAt(cut.polygons, x, -size), 0, -1);
		}
	}
	{
		SCOPED_TRACE("vertical: a gap 2.4 size high");
		const Outline cut = BuildOutline({Segment(0, -10, 0, 10, kRed)}, Points({{0, 0}}), size);
		ASSERT_EQ(cut.polygons.size(), 2u);
		const Extent a = ExtentOf(cut.polygons[0]);
		const Extent b = ExtentOf(cut.polygons[1]);
		const float gap = std::fmax(a.lowY, b.lowY) - std::fmin(a.highY, b.highY);
		EXPECT_NEAR(gap, 2.4f * size, 1e-4f);
		// The cut ends are horizontal here. At y = -0.6 they top the lower piece and point up, at
		// y = 0.6 they close the upper piece from below and point down.
		for (float x : {-size, size}) {
			ExpectNormal(VertexAt(cut.polygons, x, -1.2f * size), 0, 1);
			ExpectNormal(VertexAt(cut.polygons, x, 1.2f * size), 0, -1);
		}
	}
}

TEST(LegOutline, SquareOuterCornersPointUpOrDownAndHoleCornersPointIntoTheHole) {
	FPolygonList polygons {Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), Polygon({{0.5f, 0.5f}, {0.5f, 1.5f}, {1.5f, 1.5f}, {1.5f, 0.5f}})};
	Gen::ComputeOutlineNormals(polygons, {true, false});
	ExpectNormal(polygons[0][0], 0, -1);
	ExpectNormal(polygons[0][1], 0, -1);
	ExpectNormal(polygons[0][2], 0, 1);
	ExpectNormal(polygons[0][3], 0, 1);
	// A hole has no up-or-down rule: its corner takes both edge normals, (1, 0) and (0, 1) at the
	// first corner, whose unit sum is sqrt(0.5) each way.
	const float d = std::sqrt(0.5f);
	ExpectNormal(polygons[1][0], d, d);
	ExpectNormal(polygons[1][1], d, -d);
	ExpectNormal(polygons[1][2], -d, -d);
	ExpectNormal(polygons[1][3], -d, d);

	// the normal leans toward the longer edge's: a 4 by 1 rectangle's hole
	FPolygonList wide {Polygon({{0, 0}, {0, 1}, {4, 1}, {4, 0}})};
	Gen::ComputeOutlineNormals(wide, {false});
	// At (0, 0) the bottom edge of length 4 pulls along y and the left edge of length 1 along x.
	// An unweighted mean would make both components equal and fail here.
	EXPECT_GT(wide[0][0].normal.y, wide[0][0].normal.x);
}

TEST(LegOutline, AZeroLengthEdgeLeavesTheOtherEdgeToSetTheNormal) {
	// close integer points that land on one float make such edges
	FPolygonList polygons {Polygon({{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}}), Polygon({{1, 1}, {1, 1}, {1, 1}})};
	Gen::ComputeOutlineNormals(polygons, {true, true});
	ExpectNormal(polygons[0][1], 0, -1) ;  // only the bottom edge before it
	ExpectNormal(polygons[0][2], 1, 0);    // only the right edge after it
	// All three edges have length 0, so no direction exists; the normal must stay (0, 0) instead
	// of turning into 0 / 0.
	for (const FVertex& vertex : polygons[1]) ExpectNormal(vertex, 0, 0);
	for (const FVertexList& polygon : polygons) {
		for (const FVertex& vertex : polygon) EXPECT_FALSE(std::isnan(vertex.normal.x) || std::isnan(vertex.normal.y));
	}
}

TEST(LegOutline, ColumnsKeepTheBandPartsInsideTheirStripUpToAThousandUnits) {
	const Outline column = BuildOutline({Segment(0, -2000, 0, 2000, kRed), Segment(-5000, 0, 5000, 0, kRed)}, {}, 0.5f, true, 10.0f,
		{0, 3});
	// With pitch 10, columns 0 and 3 are centred on x = 0 and x = 30, each reaching one size to
	// either side. Column 0 holds the vertical band, and the horizontal one only crosses it inside
	// the strip, so each column ends up as one rectangle.
	ASSERT_EQ(column.extraColumns.size(), 2u);
	for (const FVertexList& polygon : column.extraColumns) {
		const Extent extent = ExtentOf(polygon);
		const float centre = (extent.lowX + extent.highX) / 2;
		if (std::fabs(centre) < 1) {
			// the vertical band, cut at the columns' height
			EXPECT_NEAR(extent.lowY, -1000, 1e-3f);
			EXPECT_NEAR(extent.highY, 1000, 1e-3f);
			EXPECT_NEAR(extent.lowX, -0.5f, 1e-4f);
		} else {
			// a piece of the horizontal band, in the strip around x = 30
			EXPECT_NEAR(centre, 30, 1e-3f);
			EXPECT_NEAR(extent.highY - extent.lowY, 1, 1e-3f);
			EXPECT_NEAR(extent.highX - extent.lowX, 1, 1e-3f);
		}
	}
	// the union of bands and point squares is one outer boundary
	ASSERT_EQ(column.extraUnion.size(), 1u);
	EXPECT_TRUE(column.extraUnionOrientation[0]);
}

TEST(LegOutline, ScriptNumbersBeyondTheIntegerRangeSaturate) {
	{
		SCOPED_TRACE("an end point of no value lands on 0");
		// x2 is NaN and reads as 0, so both end points are (0, 0) and the two caps make one circle
		// of radius 1.
		const Outline dot = BuildOutline({Segment(0, 0, kNaN, 0, kRed)}, {}, 1.0f);
		ASSERT_EQ(dot.polygons.size(), 1u);
		const Extent extent = ExtentOf(dot.polygons[0]);
		EXPECT_NEAR(extent.lowX, -1, 1e-3f);
		EXPECT_NEAR(extent.highX, 1, 1e-3f);
	}
	{
		SCOPED_TRACE("a column wider than 32 bits spans the whole range");
		const Outline wide = BuildOutline({Segment(-100, 0, 100, 0, kRed)}, {}, 100000.0f, true, 1.0f, {0});
		ASSERT_EQ(wide.extraColumns.size(), 1u);
		const Extent extent = ExtentOf(wide.extraColumns[0]);
		EXPECT_LT(extent.lowX, -21000);
		EXPECT_GT(extent.highX, 21000);
	}
}

TEST(LegOutline, ClipperRangeErrorsLeaveAnEmptyOutlineAndALogLine) {
	LegContext context;
	const struct {
		const char* name;
		FPolygonList segments;
		FVertexList points;
		float size;
	} cases[] = {
		// Clipper's own range check throws on the box
		{"path point out of range", {Segment(0, 0, 10, 0, kRed)}, Points({{6e13f, 0}}), 1e7f},
		{"stroke out of range", {Segment(0, 0, 1e14f, 0, kRed)}, {}, 1.0f},
		{"band width of no value", {Segment(0, 0, 10, 0, kRed)}, {}, kNaN},
		{"infinite band width", {Segment(0, 0, 10, 0, kRed)}, {}, std::numeric_limits<float>::infinity()},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		Outline outline;
		// Extras and a column are switched on so that the extra lists are also tested: a failure
		// must leave the outline, its flags, the union and the columns empty alike, not half a
		// result.
		const std::string log = CapturedOutput([&] { outline = BuildOutline(test.segments, test.points, test.size, true, 1.0f, {0}); });
		EXPECT_THAT(outline.polygons, IsEmpty());
		EXPECT_THAT(outline.orientation, IsEmpty());
		EXPECT_THAT(outline.extraUnion, IsEmpty());
		EXPECT_THAT(outline.extraColumns, IsEmpty());
		EXPECT_THAT(log, HasSubstr("outline failed"));
	}
}

// A round end takes more points the finer its tolerance is against the band
// width: a tolerance far below it is coarsened to a few thousand points a
// circle, and says so.
TEST(LegOutline, ArcTolerancesTooFineForTheBandAreCoarsenedAndLogged) {
	LegContext context;
	const struct {
		float size;
		float tolerance;
		bool coarsened;
	} cases[] = {
		{1.0f, 0.01f, false},
		{1000.0f, 1e-9f, true},
		{1e7f, 0.0f, true}, // the offsetter's own default is too fine as well
		{1e7f, kNaN, true},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(testing::Message() << "size " << test.size << ", tolerance " << test.tolerance);
		FPolygonList boxes, squares, bigSquares, extraUnion, extraColumns;
		FOrientationList extraUnionOrientation;
		Outline outline;
		const std::string log = CapturedOutput([&] {
			// There are no boxes, so the round ends stay whole. The same tolerance goes to the
			// outline and to the extras, and both results are held to the same limit below.
			Gen::ClipStrokes({Segment(0, 0, 10, 0, kRed)}, test.size, test.tolerance, boxes, outline.polygons,
				outline.orientation, true, test.tolerance, 1.0f, {}, squares, bigSquares, extraUnion, extraUnionOrientation,
				extraColumns);
		});
		// one band: two round ends, a circle between them
		ASSERT_EQ(outline.polygons.size(), 1u);
		EXPECT_LT(outline.polygons[0].size(), 4200u);
		ASSERT_EQ(extraUnion.size(), 1u);
		EXPECT_LT(extraUnion[0].size(), 4200u);
		const Extent extent = ExtentOf(outline.polygons[0]);
		// Coarsening must not change the shape: the right end may miss 10 + size by one percent of
		// the size, so by 10 units for size 1000.
		EXPECT_NEAR(extent.highX, 10.0f + test.size, test.size * 0.01f);
		EXPECT_EQ(log.find("arc tolerance") != std::string::npos, test.coarsened) << log;
	}
}

TEST(LegColoring, OuterBoundariesTakeTheFirstEndPointInsideAndHolesTheirOuterBoundary) {
	LegContext context;
	const FVertexList square = Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
	const FVertexList farSquare = Polygon({{10, 0}, {14, 0}, {14, 4}, {10, 4}});
	const FVertexList hole = Polygon({{1, 1}, {1, 3}, {3, 3}, {3, 1}});
	const FVertexList strayHole = Polygon({{20, 1}, {20, 3}, {23, 3}, {23, 1}});
	// Packs to 0. A polygon whose first end point inside has this colour turns black with a
	// warning, even when a later segment would offer red.
	const uint32_t kNone = QXPackedColor::PackFloatRGBA(0, 0, 0, 0);
	// Only end points count, not the line between them: the segment from (-5, -5) to (9, 9)
	// crosses the square but colours nothing. In the hole case the far square comes first, yet the
	// hole turns red, since the square around it has (0.5, 0.5) inside.
	const struct {
		const char* name;
		FPolygonList polygons;
		FOrientationList orientation;
		FPolygonList segments;
		std::vector<uint32_t> colors;
		const char* warning;
	} cases[] = {
		{"the earlier segment wins", {square}, {true}, {Segment(20, 20, 2, 2, kGreen), Segment(1, 1, 3, 3, kRed)}, {kGreen}, nullptr},
		{"both ends of one segment", {square}, {true}, {Segment(1, 1, 3, 3, kBlue)}, {kBlue}, nullptr},
		{"end points cut away", {square}, {true}, {Segment(-5, -5, 9, 9, kRed)}, {kBlack}, "found no color for polygon"},
		{"a colour of four zero bytes counts as none", {square}, {true}, {Segment(1, 1, 9, 9, kNone), Segment(2, 2, 3, 3, kRed)},
			{kBlack}, "found no color for polygon"},
		{"a hole takes its outer boundary's colour", {farSquare, square, hole}, {true, true, false},
			{Segment(11, 1, 12, 2, kBlue), Segment(0.5f, 0.5f, 0.5f, 3.5f, kRed)}, {kBlue, kRed, kRed}, nullptr},
		{"a hole inside no outer boundary", {square, strayHole}, {true, false}, {Segment(1, 1, 3, 3, kBlue)}, {kBlue, kBlack},
			"found no polygon including hole"},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		// AssignPolygonColors writes into the polygons, so each case works on a copy.
		FPolygonList polygons = test.polygons;
		const std::string log = CapturedOutput([&] { Gen::AssignPolygonColors(polygons, test.segments, test.orientation); });
		for (size_t i = 0; i < polygons.size(); ++i) {
			for (const FVertex& vertex : polygons[i]) EXPECT_EQ(vertex.color, test.colors[i]) << "polygon " << i;
		}
		if (test.warning) {
			EXPECT_THAT(log, HasSubstr(test.warning));
		} else {
			EXPECT_THAT(log, IsEmpty());
		}
	}
}

TEST(LegColoring, PackedColoursSaturateEachChannelAndAComponentOfNoValueIsZero) {
	// Red is the lowest byte, then green, blue and alpha. Without the limit, red 2 would give 510
	// = 0x1FE and carry into the green byte. A NaN red becomes 0 and leaves the other channels
	// alone, hence 0xFF00FF00.
	const struct {
		float r, g, b, a;
		uint32_t packed;
	} cases[] = {
		{1, 0, 0, 1, 0xFF0000FF},
		{2, 0, 0, 1, 0xFF0000FF},  // red saturates, green untouched
		{0, 0, 0, 2, 0xFF000000},  // alpha saturates in its byte
		{kNaN, 1, 0, 1, 0xFF00FF00},
	};
	for (const auto& test : cases) {
		EXPECT_EQ(QXPackedColor::PackFloatRGBA(test.r, test.g, test.b, test.a), test.packed) << test.r << " " << test.a;
	}
}
