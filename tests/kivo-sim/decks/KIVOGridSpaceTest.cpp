#include "kivo-sim/decks/KIVOGridSpace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using ::testing::ElementsAre;

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<int> XY(const KIVOCellCoord& coord) {
	return {coord.x, coord.y};
}

std::vector<float> MinMax(const QXMetaRect<float>& rect) {
	return {rect.xMin, rect.yMin, rect.xMax, rect.yMax};
}

QXMetaRect<float> Rect(float xMin, float yMin, float xMax, float yMax) {
	QXMetaRect<float> rect;
	rect.Init(xMin, yMin, xMax, yMax);
	return rect;
}

void SetGrid(KIVOGridSpace& grid, int width, int height, float cellWidth, float cellHeight) {
	grid.SetWidth(width);
	grid.SetHeight(height);
	grid.SetCellWidth(cellWidth);
	grid.SetCellHeight(cellHeight);
}

} // namespace

TEST(GridSpace, ANewGridSpaceHasUnitCellsAndNoTiles) {
	KIVOGridSpace grid;
	EXPECT_EQ(grid.GetCellWidth(), 1);
	EXPECT_EQ(grid.GetCellHeight(), 1);
	EXPECT_EQ(grid.GetTileWidth(), 0);
	EXPECT_EQ(grid.GetTileHeight(), 0);
	EXPECT_EQ(grid.GetCellCount(), 0);
	EXPECT_EQ(grid.GetShape(), KIVOGridSpace::RECT_SHAPE);
	EXPECT_EQ(grid.GetRepeat(), 0u);
	EXPECT_EQ(XY(KIVOCellCoord()), (std::vector<int> {-1, -1}));
}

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
	EXPECT_EQ(XY(grid.CellAddrToCoord(12)), (std::vector<int> {0, 0}));
	EXPECT_EQ(XY(grid.CellAddrToCoord(-1)), (std::vector<int> {-1, 0}));

	EXPECT_TRUE(grid.IsValidCoord(KIVOCellCoord(3, 2)));
	EXPECT_FALSE(grid.IsValidCoord(KIVOCellCoord(4, 2)));
	EXPECT_FALSE(grid.IsValidCoord(KIVOCellCoord(0, -1)));
	EXPECT_EQ(XY(grid.ClampX(KIVOCellCoord(9, -5))), (std::vector<int> {3, -5}));
	EXPECT_EQ(XY(grid.ClampY(KIVOCellCoord(-2, -5))), (std::vector<int> {-2, 0}));
}

// Each of these divided by a size of 0, or overflowed an int on the way.
TEST(GridSpace, GridsWithoutCellsOrOfHugeSizeAnswerWithoutFaulting) {
	KIVOGridSpace empty;
	EXPECT_EQ(empty.GetCellAddr(3, 4), 0);
	EXPECT_EQ(XY(empty.WrapCoord(3, -4)), (std::vector<int> {0, 0}));
	EXPECT_EQ(XY(empty.CellAddrToCoord(7)), (std::vector<int> {0, 0}));
	empty.SetWidth(5);
	EXPECT_EQ(empty.GetCellCount(), 0);
	EXPECT_EQ(XY(empty.WrapCoord(7, -4)), (std::vector<int> {2, 0}));
	EXPECT_EQ(XY(empty.CellAddrToCoord(7)), (std::vector<int> {2, 0}));

	KIVOGridSpace huge;
	SetGrid(huge, 70000, 70000, 1, 1);
	EXPECT_EQ(huge.GetCellCount(), kIntMax);
	EXPECT_EQ(huge.GetCellAddr(69999, 69999), kIntMax);

	KIVOGridSpace odd;
	SetGrid(odd, -1, 3, 1, 1);
	EXPECT_EQ(XY(odd.CellAddrToCoord(kIntMin)), (std::vector<int> {0, 2}));
}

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

	// cells of size 0: every location is infinitely many cells out, the origin none
	grid.SetCellWidth(0);
	grid.SetCellHeight(0);
	EXPECT_EQ(XY(grid.LocToCoord(1, -1)), (std::vector<int> {kIntMax, kIntMin}));
	EXPECT_EQ(XY(grid.LocToCoord(QXMetaVec2D<float>(0, 0))), (std::vector<int> {0, 0}));
}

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
	for (uint32_t position = 0; position < points.size(); ++position) {
		const QXMetaVec2D<float> loc = grid.GetTileLoc(KIVOCellCoord(1, 1), position);
		EXPECT_EQ((std::vector<float> {loc.x, loc.y}), points[position]) << position;
	}
}

TEST(GridSpace, TheGridRectCoversTheCellsAndStaggeredHalves) {
	KIVOGridSpace grid;
	SetGrid(grid, 4, 3, 10, 10);
	grid.SetXOff(3);
	EXPECT_THAT(MinMax(grid.GetGridRect()), ElementsAre(0, 0, 40, 30));
	grid.SetShape(KIVOGridSpace::HEX_SHAPE);
	EXPECT_THAT(MinMax(grid.GetGridRect()), ElementsAre(0, -5, 45, 35));
}

TEST(GridSpace, TheCellRangeInARectReachesAsFarAsTheItems) {
	struct Case {
		uint32_t mShape;
		uint32_t mRepeat;
		QXMetaRect<float> mRect;
		QXMetaRect<float> mItems;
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

	// cells of size 0 saturate too, and the grid clamps them
	KIVOGridSpace flat;
	SetGrid(flat, 10, 10, 0, 1);
	KIVOCellCoord c0;
	KIVOCellCoord c1;
	EXPECT_TRUE(flat.GetCellRangeInRect(view, c0, c1, unit));
	EXPECT_EQ((std::vector<int> {c0.x, c0.y, c1.x, c1.y}), (std::vector<int> {9, 0, 9, 2}));

	// no rect, no cells: the range is empty for any loop over it
	flat.SetRepeat(KIVOGridSpace::REPEAT_X | KIVOGridSpace::REPEAT_Y);
	EXPECT_FALSE(flat.GetCellRangeInRect(Rect(kNaN, 0, 1, 1), c0, c1, unit));
	EXPECT_EQ((std::vector<int> {c0.x, c0.y, c1.x, c1.y}), (std::vector<int> {0, 0, -1, -1}));
}
