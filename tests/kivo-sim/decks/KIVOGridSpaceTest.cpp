/*
 * Checks how a cell grid converts between addresses, cell coordinates, locations and rectangles,
 * first through direct C++ calls and then through the Lua methods. The C++ half counts cells from
 * 0 and compares plain vectors that small helpers build from coordinates and rectangles. The
 * script half counts cells from 1, runs its code in a simulation context and compares what print
 * writes, or fetches the global object to read its fields directly. Script globals last from one
 * run to the next within a test, so later steps there build on the state earlier ones set. Much
 * attention goes to the ends of int, grids without cells, cells of size 0 and NaN.
 */
#include "kivo-core/KIVOTestContext.h"
#include "kivo-sim/decks/KIVOGridSpace.h"
#include "kivo-sim/decks/KIVOTileDeck2D.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using ::testing::ElementsAre;

namespace {

// The ends of int are both inputs and expected results, because conversions that leave the int
// range are expected to stop at these values.
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A vector of x and y lets one EXPECT_EQ compare both coordinates and print both when it fails.
std::vector<int> XY(const KIVOCellCoord& coord) {
	return {coord.x, coord.y};
}

// The order is xMin, yMin, xMax, yMax, which is the order of the four numbers in the ElementsAre
// expectations.
std::vector<float> MinMax(const QXMetaRect<float>& rect) {
	return {rect.xMin, rect.yMin, rect.xMax, rect.yMax};
}

QXMetaRect<float> Rect(float xMin, float yMin, float xMax, float yMax) {
	QXMetaRect<float> rect;
	rect.Init(xMin, yMin, xMax, yMax);
	return rect;
}

// Sets only the cell counts and cell size. Shape, repeat, offsets and tile size keep their earlier
// values, so a test that reuses a grid must reset those itself.
void SetGrid(KIVOGridSpace& grid, int width, int height, float cellWidth, float cellHeight) {
	grid.SetWidth(width);
	grid.SetHeight(height);
	grid.SetCellWidth(cellWidth);
	grid.SetCellHeight(cellHeight);
}

} // namespace

// Several later tests rest on these defaults: the cell count of 0 makes a new grid the grid
// without cells, and the tile size of 0 differs from what the script setSize leaves behind.
TEST(GridSpace, ANewGridSpaceHasUnitCellsAndNoTiles) {
	KIVOGridSpace grid;
	EXPECT_EQ(grid.GetCellWidth(), 1);
	EXPECT_EQ(grid.GetCellHeight(), 1);
	EXPECT_EQ(grid.GetTileWidth(), 0);
	EXPECT_EQ(grid.GetTileHeight(), 0);
	EXPECT_EQ(grid.GetCellCount(), 0);
	EXPECT_EQ(grid.GetShape(), KIVOGridSpace::RECT_SHAPE);
	EXPECT_EQ(grid.GetRepeat(), 0u);
	// A default coordinate is (-1, -1) rather than the first cell, so one that was never filled in
	// does not look like cell (0, 0).
	EXPECT_EQ(XY(KIVOCellCoord()), (std::vector<int> {-1, -1}));
}

// An address is y * width + x after both coordinates wrap. On this 4 x 3 grid (-1, -1) wraps to
// (3, 2), which gives 2 * 4 + 3 = 11.
TEST(GridSpace, AddressesWrapIntoTheGridWhateverTheRepeat) {
	KIVOGridSpace grid;
	SetGrid(grid, 4, 3, 1, 1);
	EXPECT_EQ(grid.GetCellCount(), 12);

	struct Case {
		int mX;
		int mY;
		int mAddr;
		std::vector<int> mWrapped;
	};
	// In the last case the lowest int is a multiple of 4, so x is 0, while 2147483647 leaves 1
	// when divided by 3, so y is 1 and the address is 1 * 4 + 0 = 4.
	const Case cases[] = {
		{0, 0, 0, {0, 0}},
		{3, 2, 11, {3, 2}},
		{-1, -1, 11, {3, 2}},
		{8, 6, 0, {0, 0}},
		{kIntMin, kIntMax, 4, {0, 1}},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(grid.GetCellAddr(c.mX, c.mY), c.mAddr) << c.mX << ", " << c.mY;
		EXPECT_EQ(XY(grid.WrapCoord(c.mX, c.mY)), c.mWrapped) << c.mX << ", " << c.mY;
	}

	// rows wrap; a negative address gives negative coordinates
	EXPECT_EQ(XY(grid.CellAddrToCoord(0)), (std::vector<int> {0, 0}));
	EXPECT_EQ(XY(grid.CellAddrToCoord(11)), (std::vector<int> {3, 2}));
	// Address 12 is one past the last cell: 12 / 4 is row 3, which wraps to row 0.
	EXPECT_EQ(XY(grid.CellAddrToCoord(12)), (std::vector<int> {0, 0}));
	// The column is a signed remainder here, unlike in WrapCoord: -1 % 4 is -1 and -1 / 4 is 0.
	// Callers that need a cell inside the grid have to wrap or check the result.
	EXPECT_EQ(XY(grid.CellAddrToCoord(-1)), (std::vector<int> {-1, 0}));

	// The validity check does not wrap: x = 4 is refused on a grid 4 wide, although WrapCoord
	// would turn it into 0.
	EXPECT_TRUE(grid.IsValidCoord(KIVOCellCoord(3, 2)));
	EXPECT_FALSE(grid.IsValidCoord(KIVOCellCoord(4, 2)));
	EXPECT_FALSE(grid.IsValidCoord(KIVOCellCoord(0, -1)));
	// Each clamp touches its own axis only, so the -5 survives ClampX and the -2 survives ClampY.
	EXPECT_EQ(XY(grid.ClampX(KIVOCellCoord(9, -5))), (std::vector<int> {3, -5}));
	EXPECT_EQ(XY(grid.ClampY(KIVOCellCoord(-2, -5))), (std::vector<int> {-2, 0}));
}

// Each of these divided by a size of 0, or overflowed an int on the way.
TEST(GridSpace, GridsWithoutCellsOrOfHugeSizeAnswerWithoutFaulting) {
	KIVOGridSpace empty;
	EXPECT_EQ(empty.GetCellAddr(3, 4), 0);
	EXPECT_EQ(XY(empty.WrapCoord(3, -4)), (std::vector<int> {0, 0}));
	EXPECT_EQ(XY(empty.CellAddrToCoord(7)), (std::vector<int> {0, 0}));
	// With a width but no height there are still no cells, yet x keeps wrapping by the width: 7 %
	// 5 is 2. The axis of size 0 answers 0.
	empty.SetWidth(5);
	EXPECT_EQ(empty.GetCellCount(), 0);
	EXPECT_EQ(XY(empty.WrapCoord(7, -4)), (std::vector<int> {2, 0}));
	EXPECT_EQ(XY(empty.CellAddrToCoord(7)), (std::vector<int> {2, 0}));

	KIVOGridSpace huge;
	// 70000 * 70000 is 4900000000, more than an int holds, so both the count and the last address
	// stop at the largest int.
	SetGrid(huge, 70000, 70000, 1, 1);
	EXPECT_EQ(huge.GetCellCount(), kIntMax);
	EXPECT_EQ(huge.GetCellAddr(69999, 69999), kIntMax);

	KIVOGridSpace odd;
	// In int arithmetic the lowest int divided by -1 overflows. The expected row is that of the
	// true quotient, 2147483648, which leaves 2 when wrapped by the height of 3.
	SetGrid(odd, -1, 3, 1, 1);
	EXPECT_EQ(XY(odd.CellAddrToCoord(kIntMin)), (std::vector<int> {0, 2}));
}

// Cells are 2 wide and 0.5 high, so (3.99, 1.0) lies in column 1 and row 2. Negative locations
// must round down, not towards zero: -0.5 / 2 belongs to column -1, not 0. NaN lands in column 0.
TEST(GridSpace, LocationsFloorToCellsAndSaturate) {
	KIVOGridSpace grid;
	SetGrid(grid, 4, 3, 2, 0.5f);
	struct Case {
		float mX;
		float mY;
		std::vector<int> mCell;
	};
	const Case cases[] = {
		{-0.5f, 0, {-1, 0}},
		{3.99f, 1.0f, {1, 2}},
		{-2, -0.25f, {-1, -1}},
		{1e30f, -1e30f, {kIntMax, kIntMin}},
		{kInf, -kInf, {kIntMax, kIntMin}},
		{kNaN, 1, {0, 2}},
	};
	for (const Case& c : cases) EXPECT_EQ(XY(grid.LocToCoord(c.mX, c.mY)), c.mCell) << c.mX << ", " << c.mY;

	// cells of size 0 hold every location in the first cell, whatever the shape
	for (uint32_t shape : {KIVOGridSpace::RECT_SHAPE, KIVOGridSpace::OBLIQUE_SHAPE, KIVOGridSpace::DIAMOND_SHAPE}) {
		grid.SetShape(shape);
		// One dimension at a time is 0, and each is restored before the next step, so the width
		// and the height are each shown to be enough on their own.
		grid.SetCellWidth(0);
		EXPECT_EQ(XY(grid.LocToCoord(1, -1)), (std::vector<int> {0, 0})) << shape;
		grid.SetCellWidth(2);
		grid.SetCellHeight(0);
		EXPECT_EQ(XY(grid.LocToCoord(QXMetaVec2D<float>(-7, 3))), (std::vector<int> {0, 0})) << shape;
		grid.SetCellHeight(0.5f);
	}
}

// Each case names a point near an edge where the shape decides the cell. For the oblique point
// (0.2, 0.7) the x fraction is below the y fraction, so it moves from column 0 to column -1; at
// (0.5, 0.5) the tie stays in the cell.
TEST(GridSpace, EachShapeLocatesItsCellsByTheirEdges) {
	struct Case {
		uint32_t mShape;
		float mCellWidth;
		float mX;
		float mY;
		std::vector<int> mCell;
	};
	// Diamond points take two steps. For (2.1, 1.95) row 1 is odd and starts at x = 2, so the
	// point is only 0.1 into cell 0 and close to the top of the row. That corner is cut off and
	// belongs to row 2, where x = 2.1 is again in cell 0.
	const Case cases[] = {
		// the part above a cell's diagonal belongs to the cell on the left
		{KIVOGridSpace::OBLIQUE_SHAPE, 1, 0.2f, 0.7f, {-1, 0}},
		{KIVOGridSpace::OBLIQUE_SHAPE, 1, 0.7f, 0.2f, {0, 0}},
		{KIVOGridSpace::OBLIQUE_SHAPE, 1, 0.5f, 0.5f, {0, 0}},
		{KIVOGridSpace::OBLIQUE_SHAPE, 1, -0.5f, -0.25f, {-2, -1}},
		// diamonds: a cut corner belongs to the row above or below; odd rows shift right
		{KIVOGridSpace::DIAMOND_SHAPE, 4, 0.1f, 0.05f, {-1, -1}},
		{KIVOGridSpace::DIAMOND_SHAPE, 4, 2, 0.05f, {0, 0}},
		{KIVOGridSpace::DIAMOND_SHAPE, 4, 4.1f, 1.05f, {0, 1}},
		{KIVOGridSpace::DIAMOND_SHAPE, 4, 0.1f, 1.05f, {-1, 1}},
		{KIVOGridSpace::DIAMOND_SHAPE, 4, 3.9f, 0.05f, {0, -1}},
		{KIVOGridSpace::DIAMOND_SHAPE, 4, 3.9f, 0.95f, {0, 1}},
		{KIVOGridSpace::DIAMOND_SHAPE, 4, 0.1f, 0.95f, {-1, 1}},
		{KIVOGridSpace::DIAMOND_SHAPE, 4, 2.1f, 1.95f, {0, 2}},
		// row -1 is odd too
		{KIVOGridSpace::DIAMOND_SHAPE, 4, 2.1f, -0.95f, {0, -2}},
		{KIVOGridSpace::DIAMOND_SHAPE, 4, 4.1f, -0.5f, {0, -1}},
		// hexagons: corners inset by a sixth of the cell, flat tops between
		{KIVOGridSpace::HEX_SHAPE, 12, 3, 0.5f, {0, 0}},
		{KIVOGridSpace::HEX_SHAPE, 12, 1, 0.5f, {-1, 1}},
		{KIVOGridSpace::HEX_SHAPE, 12, 0.5f, 0.05f, {-1, -1}},
		{KIVOGridSpace::HEX_SHAPE, 12, 6, 0.05f, {0, 0}},
		{KIVOGridSpace::HEX_SHAPE, 12, 11.5f, 0.95f, {0, 1}},
		{KIVOGridSpace::HEX_SHAPE, 12, 2.9f, 0.5f, {0, 0}},
		// no locator for other shapes
		{5, 1, 7, 7, {0, 0}},
	};
	for (const Case& c : cases) {
		KIVOGridSpace grid;
		SetGrid(grid, 4, 4, c.mCellWidth, 1);
		grid.SetShape(c.mShape);
		EXPECT_EQ(XY(grid.LocToCoord(c.mX, c.mY)), c.mCell) << std::hex << c.mShape << std::dec << " " << c.mX << ", " << c.mY;
	}
}

// A cell's point box is two rows high around the cell's centre: cell (1, 1) spans y 16 to 32, so
// its box runs from 8 to 40. The smaller y counts as top. The offset of 3 has no effect, since x
// is 16 and not 19.
TEST(GridSpace, CellPointsSpanTwoRowsAndCellRangesReachStaggeredTiles) {
	KIVOGridSpace grid;
	SetGrid(grid, 8, 8, 16, 16);
	grid.SetXOff(3);
	const QXMetaVec2D<float> center = grid.GetCellPoint(KIVOCellCoord(1, 1), KIVOGridSpace::TILE_CENTER);
	const QXMetaVec2D<float> top = grid.GetCellPoint(KIVOCellCoord(1, 1), KIVOGridSpace::TILE_LEFT_TOP);
	EXPECT_EQ((std::vector<float> {center.x, center.y, top.x, top.y}), (std::vector<float> {24, 24, 16, 8}));
	// The corners come in descending order and still give the full range: columns 2 to 3 cover x
	// 32 to 64 and rows 1 to 2 cover y 16 to 48.
	EXPECT_THAT(MinMax(grid.GetCellRangeRect(KIVOCellCoord(3, 2), KIVOCellCoord(2, 1))), ElementsAre(32, 16, 64, 48));

	grid.SetShape(KIVOGridSpace::DIAMOND_SHAPE);
	const QXMetaVec2D<float> shifted = grid.GetCellPoint(KIVOCellCoord(1, -1), KIVOGridSpace::TILE_CENTER);
	EXPECT_EQ((std::vector<float> {shifted.x, shifted.y}), (std::vector<float> {32, -8}));
	// On the staggered grid the range grows by half a cell height at each end in y, from 16 .. 48
	// to 8 .. 56.
	EXPECT_THAT(MinMax(grid.GetCellRangeRect(KIVOCellCoord(2, 1), KIVOCellCoord(3, 2))), ElementsAre(40, 8, 72, 56));
}

// A tile rect starts at the cell's corner plus the offset and has the tile's size: for (1, 1) x is
// 1 * 4 + 0.5 = 4.5 and y is 1 * 2 - 1 = 1. A cell rect ignores both offset and tile size. On the
// diamond grid, odd rows, row -1 included, add half a cell width, here 2.
TEST(GridSpace, TilesSitAtTheirOffsetAndOddRowsOfStaggeredGridsShift) {
	KIVOGridSpace grid;
	SetGrid(grid, 4, 4, 4, 2);
	grid.SetXOff(0.5f);
	grid.SetYOff(-1);
	grid.SetTileWidth(3);
	grid.SetTileHeight(4);

	EXPECT_THAT(MinMax(grid.GetTileRect(KIVOCellCoord(1, 1))), ElementsAre(4.5f, 1, 7.5f, 5));
	EXPECT_THAT(MinMax(grid.GetCellRect(KIVOCellCoord(1, 1))), ElementsAre(4, 2, 8, 4));

	grid.SetShape(KIVOGridSpace::DIAMOND_SHAPE);
	EXPECT_THAT(MinMax(grid.GetTileRect(KIVOCellCoord(1, 1))), ElementsAre(6.5f, 1, 9.5f, 5));
	EXPECT_THAT(MinMax(grid.GetTileRect(KIVOCellCoord(1, 2))), ElementsAre(4.5f, 3, 7.5f, 7));
	EXPECT_THAT(MinMax(grid.GetTileRect(KIVOCellCoord(0, -1))), ElementsAre(2.5f, -3, 5.5f, 1));
	EXPECT_THAT(MinMax(grid.GetCellRect(KIVOCellCoord(0, -1))), ElementsAre(2, -2, 6, 0));

	// the named points of the tile at (1, 1): x 6.5 .. 9.5, y 1 .. 5
	const std::vector<std::vector<float>> points = {
		{6.5f, 1}, {9.5f, 1}, {6.5f, 5}, {9.5f, 5}, {6.5f, 3}, {9.5f, 3}, {8, 1}, {8, 5}, {8, 3}, {8, 3}};
	// The index is passed as the position, so the order of the list is part of the check. Position
	// 8 is TILE_CENTER, and 9 gives the centre too.
	for (uint32_t position = 0; position < points.size(); ++position) {
		const QXMetaVec2D<float> loc = grid.GetTileLoc(KIVOCellCoord(1, 1), position);
		EXPECT_EQ((std::vector<float> {loc.x, loc.y}), points[position]) << position;
	}
}

// The offset of 3 does not move the grid rect. Staggering adds half a cell, here 5, on the right
// for the shifted rows and at both ends in y, so 40 x 30 becomes 0 .. 45 by -5 .. 35.
TEST(GridSpace, TheGridRectCoversTheCellsAndStaggeredHalves) {
	KIVOGridSpace grid;
	SetGrid(grid, 4, 3, 10, 10);
	grid.SetXOff(3);
	EXPECT_THAT(MinMax(grid.GetGridRect()), ElementsAre(0, 0, 40, 30));
	grid.SetShape(KIVOGridSpace::HEX_SHAPE);
	EXPECT_THAT(MinMax(grid.GetGridRect()), ElementsAre(0, -5, 45, 35));
}

// The view touches columns 0 to 3 and rows 0 to 2, and unit items add nothing to that. Staggered
// shapes add a column on the left and a row at each end, while oblique ones add only the column.
// Without repeat the range is then cut to 0 .. 9, which is why the diamond's -1 appears only with
// repeat.
TEST(GridSpace, TheCellRangeInARectReachesAsFarAsTheItems) {
	struct Case {
		uint32_t mShape;
		uint32_t mRepeat;
		QXMetaRect<float> mRect;
		QXMetaRect<float> mItems;
		// First cell x and y, then last cell x and y, both ends included.
		std::vector<int> mRange;
	};
	const QXMetaRect<float> view = Rect(0.5f, 0.5f, 3.5f, 2.5f);
	const QXMetaRect<float> unit = Rect(-0.5f, -0.5f, 0.5f, 0.5f);
	const Case cases[] = {
		{KIVOGridSpace::RECT_SHAPE, 0, view, unit, {0, 0, 3, 2}},
		// rectangles in either order
		{KIVOGridSpace::RECT_SHAPE, 0, Rect(3.5f, 2.5f, 0.5f, 0.5f), Rect(0.5f, 0.5f, -0.5f, -0.5f), {0, 0, 3, 2}},
		{KIVOGridSpace::DIAMOND_SHAPE, 0, view, unit, {0, 0, 3, 3}},
		{KIVOGridSpace::DIAMOND_SHAPE, KIVOGridSpace::REPEAT_X | KIVOGridSpace::REPEAT_Y, view, unit, {-1, -1, 3, 3}},
		{KIVOGridSpace::OBLIQUE_SHAPE, KIVOGridSpace::REPEAT_X, view, unit, {-1, 0, 3, 2}},
		// items twice a tile's size reach one more cell each way
		{KIVOGridSpace::RECT_SHAPE, KIVOGridSpace::REPEAT_X | KIVOGridSpace::REPEAT_Y, view, Rect(-1, -1, 1, 1), {-1, -1, 4, 3}},
		{KIVOGridSpace::RECT_SHAPE, 0, Rect(-50, -50, 50, 50), unit, {0, 0, 9, 9}},
		// a view beyond the ends of int saturates, and staggering goes no further
		{KIVOGridSpace::HEX_SHAPE, KIVOGridSpace::REPEAT_X | KIVOGridSpace::REPEAT_Y, Rect(-1e30f, -kInf, 1e30f, kInf), unit,
			{kIntMin, kIntMin, kIntMax, kIntMax}},
		{KIVOGridSpace::HEX_SHAPE, 0, Rect(-1e30f, -kInf, 1e30f, kInf), unit, {0, 0, 9, 9}},
	};
	for (const Case& c : cases) {
		KIVOGridSpace grid;
		SetGrid(grid, 10, 10, 1, 1);
		grid.SetShape(c.mShape);
		grid.SetRepeat(c.mRepeat);
		KIVOCellCoord c0;
		KIVOCellCoord c1;
		EXPECT_TRUE(grid.GetCellRangeInRect(c.mRect, c0, c1, c.mItems));
		EXPECT_EQ((std::vector<int> {c0.x, c0.y, c1.x, c1.y}), c.mRange)
			<< std::hex << c.mShape << " repeat " << c.mRepeat << " rect x " << c.mRect.xMin << " .. " << c.mRect.xMax;
	}

	// no rect, or cells of no size: the range is empty for any loop over it
	KIVOGridSpace flat;
	// Repeat is on, so the empty ranges below cannot come from cutting the range to the grid.
	SetGrid(flat, 10, 10, 1, 1);
	flat.SetRepeat(KIVOGridSpace::REPEAT_X | KIVOGridSpace::REPEAT_Y);
	KIVOCellCoord c0;
	KIVOCellCoord c1;
	EXPECT_FALSE(flat.GetCellRangeInRect(Rect(kNaN, 0, 1, 1), c0, c1, unit));
	// Since both ends are included, a range from 0 to -1 makes a loop run zero times, even when
	// the caller ignores the returned false.
	EXPECT_EQ((std::vector<int> {c0.x, c0.y, c1.x, c1.y}), (std::vector<int> {0, 0, -1, -1}));
	for (float cellWidth : {0.0f, 1.0f}) {
		SetGrid(flat, 10, 10, cellWidth, 1 - cellWidth);
		// The coordinates start at (5, 5) so that the result of the previous call cannot pass for
		// this one's.
		c0 = KIVOCellCoord(5, 5);
		c1 = KIVOCellCoord(5, 5);
		EXPECT_FALSE(flat.GetCellRangeInRect(view, c0, c1, unit));
		EXPECT_EQ((std::vector<int> {c0.x, c0.y, c1.x, c1.y}), (std::vector<int> {0, 0, -1, -1}));
	}
}

namespace {

// Every test gets its own context, so globals such as g never carry over from one test to another.
class GridSpaceScriptTest : public ::testing::Test {
protected:
	std::string Print(const std::string& expression) { return mContext.RunCaptured("print(" + expression + ")"); }

	SimTestContext mContext;
};

} // namespace

// Scripts pass and receive values one higher than the C++ ones. getCellAddr(0, 0) means cell (-1,
// -1), which wraps to (3, 2) with address 11, reported as 12. For 2^40 the input stops at
// 2147483647, becomes 2147483646 counted from 0, leaves 2 when divided by 4 and comes back as 3.
TEST_F(GridSpaceScriptTest, ScriptsCountCellsFromOneAndAddressesWrap) {
	ASSERT_EQ(mContext.Run("g = KIVOGridSpace.new() g:setSize(4, 3)"), 0);
	const std::pair<const char*, const char*> cases[] = {
		{"g:getCellAddr(1, 1)", "1\n"},
		{"g:getCellAddr(4, 3)", "12\n"},
		{"g:getCellAddr(0, 0)", "12\n"},
		{"g:wrapCoord(0, 0)", "4\t3\n"},
		{"g:wrapCoord(9, 7)", "1\t1\n"},
		{"g:cellAddrToCoord(1)", "1\t1\n"},
		{"g:cellAddrToCoord(12)", "4\t3\n"},
		{"g:cellAddrToCoord(13)", "1\t1\n"},
		// address -1: x -1, y 0
		{"g:cellAddrToCoord(0)", "0\t1\n"},
		{"g:locToCoord(-0.5, 0)", "0\t1\n"},
		{"g:locToCellAddr(1.5, 2.5)", "10\n"},
		{"g:getTileLoc(2, 1)", "1.5\t0.5\n"},
		{"g:getTileLoc(2, 1, 9)", "1.5\t0.5\n"},
		{"g:getTileLoc(2, 1, KIVOGridSpace.TILE_RIGHT_BOTTOM)", "2\t1\n"},
		// a number past int saturates on the way in and counts on the way out
		{"g:wrapCoord(2^40, 1)", "3\t1\n"},
	};
	for (const auto& c : cases) EXPECT_EQ(Print(c.first), c.second) << c.first;

	// a grid without cells wraps into its first cell
	ASSERT_EQ(mContext.Run("e = KIVOGridSpace.new()"), 0);
	// The wrapped cell is (0, 0), which scripts see as 1 and 1.
	EXPECT_EQ(Print("e:wrapCoord(5, -5)"), "1\t1\n");
	EXPECT_EQ(Print("e:cellAddrToCoord(7)"), "1\t1\n");
	EXPECT_EQ(Print("e:getCellAddr(3, 3)"), "1\n");
}

TEST_F(GridSpaceScriptTest, SetSizeRepeatAndShapeKeepWhatTheyDoNotSet) {
	// The shape is set before the size on purpose, to show that setSize leaves it alone. Omitted
	// cell sizes become 1, and the tile size follows the cell size, so it is 1 here and not the 0
	// of a new grid.
	ASSERT_EQ(mContext.Run("g = KIVOGridSpace.new() g:setShape(KIVOGridSpace.HEX_SHAPE) g:setSize(5, 6)"), 0);
	EXPECT_EQ(Print("g:getSize()"), "5\t6\n");
	EXPECT_EQ(Print("g:getCellSize()"), "1\t1\n");
	EXPECT_EQ(Print("g:getTileSize()"), "1\t1\n");
	EXPECT_EQ(Print("g:getOffset()"), "0\t0\n");
	KIVOGridSpace* grid = GlobalObject<KIVOGridSpace>("g");
	ASSERT_NE(grid, nullptr);
	EXPECT_EQ(grid->GetShape(), KIVOGridSpace::HEX_SHAPE);
	ASSERT_EQ(mContext.Run("g:setSize(2, 2, 8, 4, 1, 2)"), 0);
	EXPECT_EQ(Print("g:getTileSize()"), "8\t4\n");
	EXPECT_EQ(Print("g:getOffset()"), "1\t2\n");
	// widths past int saturate
	ASSERT_EQ(mContext.Run("g:setSize(2^32 - 1, 1)"), 0);
	EXPECT_EQ(grid->GetWidth(), kIntMax);

	// The x direction is bit 1 and the y direction bit 2. An omitted second argument follows the
	// first, so setRepeat(false) gives 0 and not 2.
	const std::pair<const char*, uint32_t> repeats[] = {
		{"g:setRepeat()", 3},
		{"g:setRepeat(false)", 0},
		{"g:setRepeat(true, false)", 1},
		{"g:setRepeat(false, true)", 2},
	};
	for (const auto& c : repeats) {
		ASSERT_EQ(mContext.Run(c.first), 0);
		EXPECT_EQ(grid->GetRepeat(), c.second) << c.first;
	}
	// The grid is still hexagonal at this point, so the default argument really has to change the
	// shape.
	ASSERT_EQ(mContext.Run("g:setShape()"), 0);
	EXPECT_EQ(grid->GetShape(), KIVOGridSpace::RECT_SHAPE);
}

// The last two arguments are gutters: each tile shrinks by the gutter and moves in by half of it,
// so the rect grid's 10 x 20 cell gives an 8 x 16 tile at (1, 2). The oblique tile is two cells
// wide less the gutter, 2 * 10 - 2 = 18. Diamond rows are half as high, 10, and the tile reaches
// half a row below its own, so y is -5 + 2 = -3.
TEST_F(GridSpaceScriptTest, InitMethodsLayEachShapeOut) {
	struct Case {
		const char* mScript;
		uint32_t mShape;
		std::vector<float> mFields; // cell w, h, offset x, y, tile w, h
	};
	// For a hexagon of radius 1 the tile is 2 wide and the square root of 3 high. Cells are 3 wide
	// and half a tile high, and the offsets centre the tile: (3 - 2) / 2 = 0.5 and (0.8660254 -
	// 1.7320508) / 2 = -0.4330127.
	const Case cases[] = {
		{"g:initRectGrid(3, 2, 10, 20, 2, 4)", KIVOGridSpace::RECT_SHAPE, {10, 20, 1, 2, 8, 16}},
		{"g:initObliqueGrid(3, 2, 10, 20, 2, 4)", KIVOGridSpace::OBLIQUE_SHAPE, {10, 20, 1, 2, 18, 16}},
		{"g:initDiamondGrid(3, 2, 10, 20, 2, 4)", KIVOGridSpace::DIAMOND_SHAPE, {10, 10, 1, -3, 8, 16}},
		{"g:initHexGrid(2, 2, 1)", KIVOGridSpace::HEX_SHAPE, {3, 0.8660254f, 0.5f, -0.4330127f, 2, 1.7320508f}},
		{"g:initRectGrid(3, 2)", KIVOGridSpace::RECT_SHAPE, {1, 1, 0, 0, 1, 1}},
	};
	for (const Case& c : cases) {
		ASSERT_EQ(mContext.Run(std::string("g = KIVOGridSpace.new() ") + c.mScript), 0);
		KIVOGridSpace* grid = GlobalObject<KIVOGridSpace>("g");
		ASSERT_NE(grid, nullptr);
		EXPECT_EQ(grid->GetShape(), c.mShape) << c.mScript;
		EXPECT_EQ(grid->GetCellCount(), grid->GetShape() == KIVOGridSpace::HEX_SHAPE ? 4 : 6) << c.mScript;
		const std::vector<float> fields = {grid->GetCellWidth(), grid->GetCellHeight(), grid->GetXOff(), grid->GetYOff(),
			grid->GetTileWidth(), grid->GetTileHeight()};
		for (size_t i = 0; i < fields.size(); ++i) EXPECT_FLOAT_EQ(fields[i], c.mFields[i]) << c.mScript << " field " << i;
	}
}

// Scripts read the constants as unsigned numbers; the tile deck carries the
// same constants and methods, and its own setSize.
TEST_F(GridSpaceScriptTest, ConstantsAreUnsignedOnEveryGridSpaceClass) {
	// 2147483649 is 2^31 + 1, so pushing it to Lua as a signed 32-bit int would print a negative
	// number.
	for (const char* name : {"KIVOGridSpace", "KIVOGrid", "KIVOGridFancy", "KIVOTileDeck2D"}) {
		const std::string className(name);
		EXPECT_EQ(Print(className + ".DIAMOND_SHAPE, " + className + ".HEX_SHAPE, " + className + ".TILE_HIDE, " +
						  className + ".TILE_XY_FLIP, " + className + ".TILE_CENTER, " + className + ".OBLIQUE_SHAPE"),
			"2147483649\t2147483651\t2147483648\t1610612736\t8\t2\n")
			<< name;
	}
	ASSERT_EQ(mContext.Run("t = KIVOTileDeck2D.new() t:setSize(4, 2)"), 0);
	// the deck's setSize: tiles fill the texture
	EXPECT_EQ(Print("t:getCellSize()"), "0.25\t0.5\n");
	// Address 6 is 5 counted from 0, which on a deck 4 wide is column 1 of row 1, or 2 and 2 for
	// scripts.
	EXPECT_EQ(Print("t:cellAddrToCoord(6)"), "2\t2\n");
	EXPECT_EQ(Print("t:getTileLoc(2, 2, KIVOTileDeck2D.TILE_LEFT_TOP)"), "0.25\t0.5\n");
	ASSERT_EQ(mContext.Run("t:setShape(KIVOTileDeck2D.DIAMOND_SHAPE) t:setRepeat()"), 0);
	// Row 2 in script counting is the odd row 1, so it shifts by half of the 0.25 cell width: 0.25
	// + 0.125 = 0.375.
	EXPECT_EQ(Print("t:getTileLoc(2, 2, KIVOTileDeck2D.TILE_LEFT_TOP)"), "0.375\t0.5\n");
	// a size past int saturates there too
	ASSERT_EQ(mContext.Run("t:setSize(2^32 - 1, 1)"), 0);
	KIVOTileDeck2D* tiles = GlobalObject<KIVOTileDeck2D>("t");
	ASSERT_NE(tiles, nullptr);
	EXPECT_EQ(tiles->GetWidth(), kIntMax);
	// Both repeat bits were set before the last setSize, so this also shows that the deck's
	// setSize keeps them.
	EXPECT_EQ(tiles->GetRepeat(), 3u);
}

// The copy comes from running the serialized text as a script. The fields differ from their
// defaults, so one left out of the saved data would show. The 8 x 6 diamonds give rows 3 high,
// tiles 7 x 5 and a y offset of -1.5 + 0.5 = -1.
TEST_F(GridSpaceScriptTest, AGridSpaceSavesItsTenFieldsAndMisuseChangesNothing) {
	ASSERT_EQ(mContext.Run("g = KIVOGridSpace.new() g:initDiamondGrid(3, 4, 8, 6, 1, 1) g:setRepeat(true, false)\n"
						   "copy = loadstring(KIVOSerializer.serializeToString(g))()"),
		0);
	KIVOGridSpace* copy = GlobalObject<KIVOGridSpace>("copy");
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->GetShape(), KIVOGridSpace::DIAMOND_SHAPE);
	EXPECT_EQ(copy->GetRepeat(), 1u);
	EXPECT_EQ(copy->GetWidth(), 3);
	EXPECT_EQ(copy->GetHeight(), 4);
	EXPECT_EQ((std::vector<float> {copy->GetCellWidth(), copy->GetCellHeight(), copy->GetXOff(), copy->GetYOff(),
				  copy->GetTileWidth(), copy->GetTileHeight()}),
		(std::vector<float> {8, 3, 0.5f, -1, 7, 5}));

	// a method on another object, or with wrong arguments, answers nothing
	EXPECT_THAT(Print("select('#', g.getSize(KIVOProp.new()))"), ::testing::EndsWith("\n0\n"));
	// arguments the signature names are not optional while types are checked
	EXPECT_THAT(Print("select('#', g:getCellAddr({}, 1))"), ::testing::EndsWith("\n0\n"));
	// select('#') counts returned values, so 0 means nothing at all came back, not even nil. Only
	// the end of the output is compared because other text comes before it.
	EXPECT_THAT(Print("select('#', g:getCellAddr())"), ::testing::EndsWith("\n0\n"));
	ASSERT_EQ(mContext.Run("KIVOLogMgr.setTypeCheckLuaParams(false)"), 0);
	// With type checks off, omitted coordinates count as 1, the first cell. Taking them as 0 would
	// wrap to the last cell and print 12.
	EXPECT_EQ(Print("g:getCellAddr()"), "1\n");
	// The checks go back on before the misuse below, which is meant to run under them.
	ASSERT_EQ(mContext.Run("KIVOLogMgr.setTypeCheckLuaParams(true)"), 0);
	// Each bad call must leave the script running, hence the result 0, and the size read
	// afterwards shows that none of them changed the grid even in part.
	ASSERT_EQ(mContext.Run("g.setSize(g, {}) g.setSize(KIVOProp.new(), 1, 1) g.setSize()"), 0);
	EXPECT_EQ(Print("g:getSize()"), "3\t4\n");
}
