#include "kivo-sim/scene/RenderFixtures.h"

#include "kivo-sim/nodes/KIVONodeMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const uint32_t kGridBlack = 0xFF000000;
const uint32_t kGridRed = 0xFF0000FF;
const uint32_t kGridGreen = 0xFF00FF00;
const uint32_t kGridBlue = 0xFFFF0000;
const uint32_t kGridWhite = 0xFFFFFFFF;
const uint32_t kYellow = 0xFF00FFFF;

// Grids drawn by a prop through a tile deck into the 64 x 32 headless screen,
// one world unit a pixel, y up, the origin at the centre; the screen clears
// black. The texture is 4 x 2 texels cut into two tiles of 2 x 2: tile 1 is
// red, green over blue, white (its top row first), tile 2 yellow.
class GridPixelTest : public RenderTest {
protected:
	void SetUp() override {
		RenderTest::SetUp();
		ASSERT_EQ(Run("screen = KIVOGfxDevice.getFrameBuffer() screen:setClearColor(0, 0, 0, 1)\n"
					  "viewport = KIVOViewport.new() viewport:setSize(0, 0, 64, 32) viewport:setScale(64, 32)\n"
					  "layer = KIVOLayer.new() layer:setViewport(viewport) screen:setRenderTable({layer})\n"
					  "image = KIVOImage.new() image:init(4, 2)\n"
					  "image:fillRect(0, 0, 1, 1, 1, 0, 0, 1) image:fillRect(1, 0, 2, 1, 0, 1, 0, 1)\n"
					  "image:fillRect(0, 1, 1, 2, 0, 0, 1, 1) image:fillRect(1, 1, 2, 2, 1, 1, 1, 1)\n"
					  "image:fillRect(2, 0, 4, 2, 1, 1, 0, 1)\n"
					  "texture = KIVOTexture.new() texture:load(image) texture:setFilter(KIVOTexture.GL_NEAREST)\n"
					  "tiles = KIVOTileDeck2D.new() tiles:setTexture(texture) tiles:setSize(2, 1)\n"
					  "grid = KIVOGrid.new()\n"
					  "prop = KIVOProp.new() prop:setDeck(tiles) prop:setGrid(grid) layer:insertProp(prop)\n"),
			0);
	}

	void RenderFrame() {
		KIVONodeMgr::Get()->Update();
		AKUSimRender();
	}

	// The colours of the four quarters of the 8 x 8 pixel cell whose lower
	// left corner is at window pixel (x, y), y up: top left, top right,
	// bottom left, bottom right.
	std::vector<uint32_t> Quarters(int x, int y) {
		return {ReadPixel(x + 2, y + 6), ReadPixel(x + 6, y + 6), ReadPixel(x + 2, y + 2), ReadPixel(x + 6, y + 2)};
	}
};

} // namespace

TEST_F(GridPixelTest, ATileMapShowsEachCellsTileFlippedOrHidden) {
	// 4 x 4 cells of 8 pixels from window pixel (16, 0)
	ASSERT_EQ(Run("grid:setSize(4, 4, 8, 8) grid:fill(2) prop:setLoc(-16, -16)\n"
				  "grid:setRow(1, 1, 1 + KIVOGrid.TILE_X_FLIP, 1 + KIVOGrid.TILE_Y_FLIP, 1 + KIVOGrid.TILE_XY_FLIP)\n"
				  "grid:setRow(2, 0, 1 + KIVOGrid.TILE_HIDE, 2, 3)\n"),
		0);
	RenderFrame();
	const std::vector<uint32_t> tile = {kGridRed, kGridGreen, kGridBlue, kGridWhite};
	EXPECT_EQ(Quarters(16, 0), tile);
	EXPECT_EQ(Quarters(24, 0), (std::vector<uint32_t> {kGridGreen, kGridRed, kGridWhite, kGridBlue}));
	EXPECT_EQ(Quarters(32, 0), (std::vector<uint32_t> {kGridBlue, kGridWhite, kGridRed, kGridGreen}));
	EXPECT_EQ(Quarters(40, 0), (std::vector<uint32_t> {kGridWhite, kGridBlue, kGridGreen, kGridRed}));
	// empty and hidden cells; tile 3 is tile 1 again
	EXPECT_EQ(Quarters(16, 8), std::vector<uint32_t>(4, kGridBlack));
	EXPECT_EQ(Quarters(24, 8), std::vector<uint32_t>(4, kGridBlack));
	EXPECT_EQ(Quarters(32, 8), std::vector<uint32_t>(4, kYellow));
	EXPECT_EQ(Quarters(40, 8), tile);
	EXPECT_EQ(Quarters(40, 24), std::vector<uint32_t>(4, kYellow));
	// nothing beyond the grid
	EXPECT_EQ(ReadPixel(12, 4), kGridBlack);
	EXPECT_EQ(ReadPixel(50, 4), kGridBlack);
}

TEST_F(GridPixelTest, ARepeatingGridDrawsCopiesPastItsEdges) {
	// one row of two cells from window pixel (16, 8), repeated both ways
	ASSERT_EQ(Run("grid:setSize(2, 1, 8, 8) grid:setRow(1, 1, 2) grid:setRepeat() prop:setLoc(-16, -8)"), 0);
	RenderFrame();
	const std::vector<uint32_t> tile = {kGridRed, kGridGreen, kGridBlue, kGridWhite};
	const std::vector<uint32_t> yellow(4, kYellow);
	for (int y = 0; y < 32; y += 8) {
		for (int x = 0; x < 64; x += 8) {
			EXPECT_EQ(Quarters(x, y), ((x / 8) % 2 == 0) ? tile : yellow) << "cell at " << x << ", " << y;
		}
	}

	// without repeat only the grid itself shows
	ASSERT_EQ(Run("grid:setRepeat(false)"), 0);
	RenderFrame();
	EXPECT_EQ(Quarters(16, 8), tile);
	EXPECT_EQ(Quarters(0, 8), std::vector<uint32_t>(4, kGridBlack));
	EXPECT_EQ(Quarters(16, 16), std::vector<uint32_t>(4, kGridBlack));
}

TEST_F(GridPixelTest, ADiamondGridShiftsItsOddRowsHalfACellRight) {
	// 2 x 2 cells of 8 from window pixel (16, 8); row 2 starts at 20
	ASSERT_EQ(Run("grid:setSize(2, 2, 8, 8) grid:fill(2) grid:setShape(KIVOGrid.DIAMOND_SHAPE) prop:setLoc(-16, -8)"), 0);
	RenderFrame();
	EXPECT_EQ(ReadPixel(17, 12), kYellow);
	EXPECT_EQ(ReadPixel(31, 12), kYellow);
	EXPECT_EQ(ReadPixel(33, 12), kGridBlack);
	EXPECT_EQ(ReadPixel(18, 20), kGridBlack);
	EXPECT_EQ(ReadPixel(21, 20), kYellow);
	EXPECT_EQ(ReadPixel(35, 20), kYellow);
	EXPECT_EQ(ReadPixel(37, 20), kGridBlack);

	// a rectangular grid lines its rows up
	ASSERT_EQ(Run("grid:setShape(KIVOGrid.RECT_SHAPE)"), 0);
	RenderFrame();
	EXPECT_EQ(ReadPixel(18, 20), kYellow);
	EXPECT_EQ(ReadPixel(35, 20), kGridBlack);
}
