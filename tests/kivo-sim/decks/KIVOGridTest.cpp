#include "kivo-sim/decks/DeckFixtures.h"
#include "kivo-sim/decks/KIVODeckRemapper.h"
#include "kivo-sim/decks/KIVOGrid.h"
#include "kivo-sim/gfx/DrawCapture.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "kivo-sim/scene/RenderFixtures.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

using ::testing::ElementsAre;

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();

// item, x offset, y offset, x scale, y scale of each drawn item
std::vector<std::vector<float>> Drawn(const TestDeck& deck) {
	std::vector<std::vector<float>> drawn;
	for (const DrawnItem& item : deck.mDrawn) {
		drawn.push_back({static_cast<float>(item.mItem), item.mXOff, item.mYOff, item.mXScale, item.mYScale});
	}
	return drawn;
}

class GridTest : public ::testing::Test {
protected:
	void SetUp() override {
		mDeck = NewGlobalObject<TestDeck>("deck");
		for (int i = 0; i < 4; ++i) mDeck->AddItem(-0.5f, -0.5f, 0.5f, 0.5f);
	}

	// width x height cells of 1 x 1 with tiles of 2 x 3 offset by (1, 0)
	void Size(KIVOGrid& grid, int width, int height) {
		grid.SetWidth(width);
		grid.SetHeight(height);
		grid.SetXOff(1);
		grid.SetTileWidth(2);
		grid.SetTileHeight(3);
		grid.OnSizeChanged();
	}

	SimTestContext mContext;
	TestDeck* mDeck = nullptr;
};

} // namespace

TEST_F(GridTest, TilesAreReadAndWrittenInsideTheGridOnly) {
	KIVOGrid grid;
	Size(grid, 3, 2);
	EXPECT_EQ(grid.GetTileCount(), 6u);
	grid.SetTile(2, 1, 7);
	grid.SetTile(3, 0, 9); // would be (0, 1) if it wrapped
	grid.SetTile(-1, 0, 9);
	EXPECT_EQ(grid.GetTile(2, 1), 7u);
	EXPECT_EQ(grid.GetTile(0, 1), 0u);
	EXPECT_EQ(grid.GetTile(-1, -1), 0u);
	EXPECT_EQ(grid.GetTile(5, 1), 0u);

	grid.Fill(0x80000005);
	EXPECT_EQ(grid.GetTile(0, 0), 0x80000005u);
	// a new size clears every cell, even when it stays the same
	Size(grid, 3, 2);
	EXPECT_EQ(grid.GetTile(0, 0), 0u);

	// a size set without OnSizeChanged keeps the old array, which bounds every access
	grid.SetWidth(10);
	grid.SetTile(9, 1, 4);
	EXPECT_EQ(grid.GetTile(9, 1), 0u);
	EXPECT_EQ(grid.GetTileCount(), 6u);
}

TEST_F(GridTest, DrawingARangeDrawsEachCellsTileAtItsOwnPlace) {
	KIVOGrid grid;
	Size(grid, 2, 2);
	grid.SetTile(0, 0, 1);
	grid.SetTile(1, 0, 2);
	grid.SetTile(0, 1, 3);
	grid.SetTile(1, 1, 4);
	grid.Draw(*mDeck, nullptr, KIVOCellCoord(0, 0), KIVOCellCoord(3, 3));

	// rows outer; each tile centred at (x + 1 + 1, y + 1.5), scaled to the tile
	std::vector<std::vector<float>> expected;
	for (int y = 0; y <= 3; ++y) {
		for (int x = 0; x <= 3; ++x) {
			const float tile = static_cast<float>(1 + (x % 2) + (2 * (y % 2)));
			expected.push_back({tile, static_cast<float>(x) + 2, static_cast<float>(y) + 1.5f, 2, 3});
		}
	}
	EXPECT_EQ(Drawn(*mDeck), expected);
	for (const DrawnItem& item : mDeck->mDrawn) {
		EXPECT_EQ(item.mZOff, 0);
		EXPECT_EQ(item.mZScale, 1);
	}
}

TEST_F(GridTest, TileFlagsAndTheRemapperApplyPerCell) {
	KIVOGrid grid;
	Size(grid, 4, 1);
	grid.SetTile(0, 0, 1 | KIVOGridSpace::TILE_X_FLIP);
	grid.SetTile(1, 0, 2 | KIVOGridSpace::TILE_HIDE);
	grid.SetTile(2, 0, 0);
	grid.SetTile(3, 0, 3 | KIVOGridSpace::TILE_Y_FLIP);
	KIVODeckRemapper* remapper = NewGlobalObject<KIVODeckRemapper>("remapper");
	remapper->Reserve(4);
	remapper->SetRemap(3, 4 | KIVOGridSpace::TILE_XY_FLIP);

	grid.Draw(*mDeck, remapper, KIVOCellCoord(0, 0), KIVOCellCoord(3, 0));
	EXPECT_THAT(Drawn(*mDeck), ElementsAre(ElementsAre(1, 1.5f + 0.5f, 1.5f, -2, 3), ElementsAre(4, 5, 1.5f, -2, 3)));
}

// WrapCoord divides by the grid's size, and a counter of int would wrap
// around before passing the largest int.
TEST_F(GridTest, RangesOnEmptyGridsOrEndingAtTheLargestIntEnd) {
	KIVOGrid empty;
	empty.Draw(*mDeck, nullptr, KIVOCellCoord(-1, -1), KIVOCellCoord(2, 2));
	Size(empty, 0, 5);
	empty.Draw(*mDeck, nullptr, KIVOCellCoord(-1, -1), KIVOCellCoord(2, 2));
	EXPECT_TRUE(mDeck->mDrawn.empty());

	KIVOGrid grid;
	Size(grid, 2, 1);
	grid.Fill(1);
	grid.Draw(*mDeck, nullptr, KIVOCellCoord(kIntMax - 1, kIntMax), KIVOCellCoord(kIntMax, kIntMax));
	EXPECT_EQ(mDeck->mDrawn.size(), 2u);

	// an empty range draws nothing
	grid.Draw(*mDeck, nullptr, KIVOCellCoord(0, 0), KIVOCellCoord(-1, -1));
	EXPECT_EQ(mDeck->mDrawn.size(), 2u);
}

namespace {

class GridDrawingTest : public RenderTest {};

} // namespace

TEST_F(GridDrawingTest, ATestDeckDrawingQuadsWritesEachCellsTileWhereTheGridPutsIt) {
	TestDeck* deck = NewGlobalObject<TestDeck>("deck");
	deck->AddItem(-0.5f, -0.5f, 0.5f, 0.5f);
	deck->mDrawsQuads = true;
	KIVOGrid grid;
	grid.SetWidth(2);
	grid.SetHeight(1);
	grid.SetCellWidth(10);
	grid.SetTileWidth(4);
	grid.SetTileHeight(2);
	grid.OnSizeChanged();
	grid.Fill(1);
	grid.SetTile(1, 0, 1 | KIVOGridSpace::TILE_X_FLIP);

	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	device->BindShaderPreset(KIVOShaderMgr::DECK2D_SHADER);
	DrawCapture capture;
	grid.Draw(*deck, nullptr, KIVOCellCoord(0, 0), KIVOCellCoord(1, 0));
	device->FlushBatch();
	ASSERT_EQ(capture.mDraws.size(), 1u);
	// first corner of each quad: the top left of the item, mirrored for the flip
	const std::vector<std::vector<float>> positions = capture.mDraws[0].Positions();
	ASSERT_EQ(positions.size(), 12u);
	EXPECT_THAT(positions[0], ElementsAre(0, 2, 0));
	EXPECT_THAT(positions[6], ElementsAre(14, 2, 0));
}
