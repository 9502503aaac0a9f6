/*
 * Runs the leg generator the way a game script does, through Gen.createLegGeometry, and checks the
 * vertices, the returned tables and the log text. Its table readers and ColumnKey are also called
 * straight from C++. The fixture holds one Lua context, and the script globals flat and smooth are
 * the buffers that both the Lua calls and the C++ checks use. Tests of refused calls put a marker
 * in the buffers, make the call, and then look for the marker again.
 */
#include "LegFixtures.h"

#include "game/TarnwickGeometryGenerator.h"
#include "qx-util/color/QXPackedColor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

using Gen = TarnwickGeometryGenerator;

const int32_t kIntMax = std::numeric_limits<int32_t>::max();
const int32_t kIntMin = std::numeric_limits<int32_t>::min();

class GeneratorTest : public ::testing::Test {
protected:
	// The table a script expression makes, on top of the stack.
	void PushTable(const std::string& expression) {
		ASSERT_EQ(mContext.Run("t = " + expression), 0);
		lua_getglobal(mContext.State(), "t");
	}

	// Both buffers hold the four bytes 7 0 0 0, so an untouched buffer shows.
	void FillBuffers() { ASSERT_EQ(mContext.Run("for _, b in ipairs({flat, smooth}) do b:reserve(4) b:writeU32(7) end"), 0); }

	void ExpectBuffersUntouched() {
		for (KIVOVertexBuffer* buffer : {&Flat(), &Smooth()}) {
			ASSERT_EQ(buffer->GetLength(), 4u);
			EXPECT_EQ(*static_cast<const uint32_t*>(buffer->GetBytes()), 7u);
		}
	}

	LegContext mContext;
};

// A stroke whose round caps two path points cut away: a 2 size by
// (10 - 2.002 size) rectangle, black since its end points went with the caps.
const char* const kSquareLeg = "{0, 0, 10, 0, 1, 0, 0, 1}, {0, 0, 10, 0}, 1, 0.01";

} // namespace

TEST_F(GeneratorTest, ArgumentMismatchesAreReportedAndTouchNoBuffer) {
	ASSERT_EQ(mContext.Run("vf = KIVOVertexFormat.new() bare = KIVOVertexBuffer.new()"), 0);
	// The twelve arguments are flat buffer, smooth buffer, segments, path points, size, arc
	// tolerance, hand, depth, extras flag, the extras' arc tolerance, column pitch and column
	// indices. Each case spoils one of them: the first stops after eleven, so position 12 reads as
	// nil.
	const struct {
		const char* call;
		const char* log;
	} cases[] = {
		{"flat, smooth, {0, 0, 10, 0, 1, 0, 0, 1}, {}, 1, 0.1, 1, 0, false, 0.1, 1", "position 12: expected a 'table' but got a 'nil'"},
		{"flat, smooth, {0, 0, 10, 0, 1, 0, 0, 1}, {}, 1, 0.1, 1, 0, 1, 0.1, 1, {}", "position 9: expected a 'boolean'"},
		{"flat, smooth, {0, 0, 10, 0, 1, 0, 0, 1}, {}, 1, 0.1, 1, 0, false, 0.1, 1, '2'", "position 12: expected a 'table'"},
		{"vf, smooth, {0, 0, 10, 0, 1, 0, 0, 1}, {}, 1, 0.1, 1, 0, false, 0.1, 1, {}", "arguments 1 and 2 must be vertex buffers"},
		{"flat, io.stdout, {0, 0, 10, 0, 1, 0, 0, 1}, {}, 1, 0.1, 1, 0, true, 0.1, 1, {}", "arguments 1 and 2 must be vertex buffers"},
		{"bare, smooth, {0, 0, 10, 0, 1, 0, 0, 1}, {}, 1, 0.1, 1, 0, true, 0.1, 1, {}", "the flat buffer has no vertex format"},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.call);
		FillBuffers();
		// select('#') counts the results, so a call that returns nothing prints 0, where one that
		// returned nil would print 1.
		const std::string output = mContext.RunCaptured(std::string("print('results', select('#', Gen.createLegGeometry(") + test.call + ")))");
		EXPECT_THAT(output, HasSubstr(test.log));
		EXPECT_THAT(output, HasSubstr("results\t0\n"));
		ExpectBuffersUntouched();
	}
}

TEST_F(GeneratorTest, EmptySegmentsReserveNothingAndGiveEmptyTables) {
	FillBuffers();
	const std::string output = mContext.RunCaptured(
		"local polygons, spans = Gen.createLegGeometry(flat, smooth, {}, {}, 1, 0.1, 1, 0, true, 0.1, 1, {'0'})\n"
		"print(type(polygons), next(polygons), type(spans), next(spans))\n"
		// the union of no bands with a path point's square is that square
		"polygons = Gen.createLegGeometry(flat, smooth, {}, {3, 0}, 1, 0.1, 1, 0, true, 0.1, 1, {'0'})\n"
		"print(#polygons, #polygons[1], polygons[1][5], polygons[1][6])\n");
	// The lone square has 12 values: four for the colour, then x and y of four corners. With point
	// (3, 0) and size 1 the first corner listed is (3 + 1, 0 + 1), hence 4 and 1. There is no
	// segment to take a colour from, which gives the warning.
	EXPECT_EQ(output, "table\tnil\ttable\tnil\n"
					  "Warning, found no color for polygon, defaulting to black\n"
					  "1\t12\t4\t1\n");
	EXPECT_EQ(Flat().GetLength(), 0u);
	EXPECT_EQ(Smooth().GetLength(), 0u);
	EXPECT_EQ(Flat().GetStream().GetCapabilities(), 0u) << "0 bytes reserved";
}

TEST_F(GeneratorTest, ASquareLegFillsBothBuffersAsASlab) {
	const std::string output = mContext.RunCaptured(
		std::string("print('results', select('#', Gen.createLegGeometry(flat, smooth, ") + kSquareLeg + ", 1, 0, false, 0, 1, {})))");
	EXPECT_THAT(output, HasSubstr("Warning, found no color for polygon, defaulting to black\n"));
	EXPECT_THAT(output, HasSubstr("results\t0\n"));
	// 36 vertices: two triangles for each of the front and back faces make 12, and two for each of
	// the four side walls make 24. That is 36 * 28 = 1008 bytes with colour and 36 * 24 = 864
	// without.
	ASSERT_EQ(Flat().GetLength(), 1008u);
	ASSERT_EQ(Smooth().GetLength(), 864u);
	const std::vector<WrittenVertex> flat = ReadVertices(Flat(), true);
	const std::vector<WrittenVertex> smooth = ReadVertices(Smooth(), false);
	for (size_t i = 0; i < flat.size(); ++i) {
		EXPECT_EQ(flat[i].color, 0xFF000000u);
		EXPECT_EQ(flat[i].position.x, smooth[i].position.x);
		EXPECT_EQ(flat[i].position.y, smooth[i].position.y);
		EXPECT_EQ(flat[i].position.z, smooth[i].position.z);
		// faces first: the front at depth - size, the back at depth + size
		if (i < 6) {
			EXPECT_EQ(flat[i].position.y, -1);
		} else if (i < 12) {
			EXPECT_EQ(flat[i].position.y, 1);
		}
		EXPECT_GE(flat[i].position.x, 1.001f - 1e-4f);
		EXPECT_LE(flat[i].position.x, 8.999f + 1e-4f);
		EXPECT_LE(std::fabs(flat[i].position.z), 1.0f + 1e-5f);
	}
}

TEST_F(GeneratorTest, HandValuesSaturateAndPlaceTheSlab) {
	// A hand below 0 or of no value (0/0) acts as 0, and one above 1 acts as 1. Hand 0 puts the
	// depth along x and hand 1 along y, so the same front face shows 4 in a different coordinate.
	const struct {
		const char* hand;
		bool left;
	} cases[] = {{"0", true}, {"1", false}, {"2", false}, {"-1", true}, {"0/0", true}, {"1e20", false}};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.hand);
		ASSERT_EQ(mContext.Run(std::string("Gen.createLegGeometry(flat, smooth, ") + kSquareLeg + ", " + test.hand + ", 5, false, 0, 1, {})"), 0);
		const std::vector<WrittenVertex> flat = ReadVertices(Flat(), true);
		ASSERT_EQ(flat.size(), 36u);
		EXPECT_EQ(test.left ? flat[0].position.x : flat[0].position.y, 4) << "front face at depth 5 - size 1";
	}
}

TEST_F(GeneratorTest, ExtrasGiveColouredPolygonsAndColumnSpans) {
	// The green 0.5 comes back as 127 / 255, since colours pass through one byte a channel. The
	// spans are a flat list of three numbers a piece: column, lowest y and highest y; the stroke
	// runs to 2000 either way but a column stops at 1000.
	const std::string output = mContext.RunCaptured(
		"local polygons, spans = Gen.createLegGeometry(flat, smooth, {0, -2000, 0, 2000, 1, 0.5, 0, 1}, {}, 0.5, 0.1, 1, 0, true,\n"
		"  0.1, 4, {'0', '1'})\n"
		"local p = polygons[1]\n"
		"print(#polygons, p[1], p[2], p[3], p[4], #p % 2, p[5] ~= nil)\n"
		"print(#spans, spans[1], spans[2], spans[3])\n");
	// column 1 lies at x = 4, off the band: only column 0 holds a piece
	EXPECT_EQ(output, "1\t1\t0.49803921580315\t0\t1\t0\ttrue\n3\t0\t-1000\t1000\n");
}

TEST_F(GeneratorTest, ByteCountsBeyondThirtyTwoBitsAreRefused) {
	// a format of 2^30 bytes a vertex: the 36 vertices would wrap to 0 in 32 bits
	ASSERT_EQ(mContext.Run("local big = KIVOVertexFormat.new()\n"
						   "big:declareAttribute(1, KIVOVertexFormat.GL_FLOAT, 2^28)\n"
						   "flat = KIVOVertexBuffer.new()\n"
						   "flat:setFormat(big)\n"), 0);
	// The fill comes after the script has replaced flat, since it and the check look the global up
	// by name and must meet the new buffer.
	FillBuffers();
	const std::string output = mContext.RunCaptured(std::string("Gen.createLegGeometry(flat, smooth, ") + kSquareLeg + ", 1, 0, false, 0, 1, {})");
	EXPECT_THAT(output, HasSubstr("38654705664 bytes of vertices do not fit a vertex buffer"));
	ExpectBuffersUntouched();
}

TEST_F(GeneratorTest, ClipperRangeErrorsNeverReachTheScript) {
	const std::string output = mContext.RunCaptured(
		"print(pcall(Gen.createLegGeometry, flat, smooth, {0, 0, 10, 0, 1, 0, 0, 1}, {6e13, 0}, 1e7, 1e6, 1, 0, false, 0, 1, {}))");
	// pcall reports true, so the failure is caught before it can become a Lua error; the script
	// gets a log line and an empty buffer instead.
	EXPECT_THAT(output, HasSubstr("outline failed, Coordinate outside allowed range"));
	EXPECT_THAT(output, HasSubstr("true\n"));
	EXPECT_EQ(Flat().GetLength(), 0u);
}

TEST_F(GeneratorTest, SegmentsAreReadInRecordsOfEight) {
	// A record is x1, y1, x2, y2 and then red, green, blue, alpha. A tail shorter than eight
	// values is dropped: nine values give one segment.
	const struct {
		const char* table;
		size_t count;
	} cases[] = {
		{"{}", 0},
		{"{1, 2, 3, 4, 5, 6, 7}", 0},
		{"{1, 2, 3, 4, 1, 0, 0, 1, 9}", 1},
		{"{1, 2, 3, 4, 1, 0, 0, 1, 9, 9, 9, 9, 9, 9, 9, 9}", 2},
		// a hole below the length ends the walk early: what is left makes one record
		{"(function() local t = {} for i = 1, 16 do t[i] = i end t[3] = nil return t end)()", 1},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.table);
		PushTable(test.table);
		const int top = mContext.State().TopIndex();
		FPolygonList segments;
		Gen::ReadColoredSegments(mContext.State(), -1, segments);
		EXPECT_EQ(mContext.State().TopIndex(), top);
		EXPECT_EQ(segments.size(), test.count);
	}

	PushTable("{1, '2', 3, {}, 2, 0, 0, 0/0}");
	FPolygonList segments;
	Gen::ReadColoredSegments(mContext.State(), -1, segments);
	ASSERT_EQ(segments.size(), 1u);
	ASSERT_EQ(segments[0].size(), 2u);
	EXPECT_EQ(segments[0][0].position.y, 0) << "a string reads 0";
	EXPECT_EQ(segments[0][1].position.x, 3);
	EXPECT_EQ(segments[0][1].position.y, 0);
	// red 2 saturates in its own byte; alpha of no value packs as 0
	EXPECT_EQ(segments[0][0].color, 0x000000FFu);
	EXPECT_EQ(segments[0][1].color, segments[0][0].color);
}

TEST_F(GeneratorTest, PathPointsPairTheirValuesAndDropAnUnpairedLast) {
	PushTable("{1, 2, 3}");
	FVertexList points;
	Gen::ReadPointList(mContext.State(), -1, points);
	ASSERT_EQ(points.size(), 1u);
	EXPECT_EQ(points[0].position.x, 1);
	EXPECT_EQ(points[0].position.y, 2);
	PushTable("{1, 2, 3, false}");
	// The list still holds the point read before; a size of 2 afterwards shows the reader replaces
	// the contents rather than adding to them. The false reads 0.
	Gen::ReadPointList(mContext.State(), -1, points);
	ASSERT_EQ(points.size(), 2u);
	EXPECT_EQ(points[1].position.y, 0);
}

TEST_F(GeneratorTest, ColumnIndicesAreReadFromStringsLikeStrtolSaturatedTo32Bits) {
	// Only strings are parsed, so the number 3 gives 0. Parsing is in base 10 and stops at the
	// first character that does not fit: ' 42abc' gives 42, and '0x10' stops at the x and gives 0.
	const struct {
		const char* table;
		std::vector<int32_t> indices;
	} cases[] = {
		{"{'2', 3, 'x', '-1'}", {2, 0, 0, -1}},
		{"{'99999999999', '-99999999999', ' 42abc', '+7', '0x10'}", {kIntMax, kIntMin, 42, 7, 0}},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.table);
		PushTable(test.table);
		STLArray<int32_t> indices;
		Gen::ReadIndexList(mContext.State(), -1, indices);
		EXPECT_THAT(indices, ElementsAreArray(test.indices));
	}
}

TEST(GeneratorColumnKey, KeysRoundTheCentreOverThePitchAndSaturate) {
	// The quotient is rounded to the nearest integer with halves going up, so 2.5 gives 3 but -2.5
	// gives -2, and 7.9 / 4 = 1.975 gives 2. A pitch of 0 gives an infinite quotient that
	// saturates, and 0 / 0 gives 0.
	const struct {
		float centre, pitch;
		int32_t key;
	} cases[] = {
		{2.6f, 1, 3}, {-2.6f, 1, -3}, {2.6f, -1, -3}, {2.5f, 1, 3}, {-2.5f, 1, -2}, {7.9f, 4, 2},
		{2.6f, 0, kIntMax}, {-2.6f, 0, kIntMin}, {0, 0, 0}, {1e30f, 1, kIntMax},
	};
	for (const auto& test : cases) {
		EXPECT_EQ(Gen::ColumnKey(test.centre, test.pitch), test.key) << test.centre << " / " << test.pitch;
	}
}

TEST(GeneratorRegistration, TheClassTableCarriesTheFunctionAndTheHands) {
	LegContext context;
	EXPECT_EQ(context.RunCaptured("print(Gen.getClassName(), Gen.HAND_LEFT, Gen.HAND_RIGHT, type(Gen.createLegGeometry))"),
		"TarnwickGeometryGenerator\t0\t1\tfunction\n");
}
