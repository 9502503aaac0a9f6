#include "kivo-sim/scene/PropFixtures.h"
#include "kivo-sim/scene/RenderFixtures.h"

#include "kivo-sim/AllocationCounter.h"
#include "kivo-sim/nodes/KIVONodeMgr.h"
#include "qx-gfx/QGLCallRecorder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

const uint32_t kBlack = 0xFF000000;
const uint32_t kRed = 0xFF0000FF;
const uint32_t kGreen = 0xFF00FF00;
const uint32_t kBlue = 0xFFFF0000;
const uint32_t kWhite = 0xFFFFFFFF;

// A pixel of the world and the colour it must show.
struct Sample {
	int mX;
	int mY;
	uint32_t mColor;
};

// Sprites drawn by props in one layer over the 64 x 32 headless screen,
// cleared black. The layer shows one world unit a pixel, y up, the origin
// at the centre. "texture" is 2 x 2 texels read without filtering: red,
// green on the top row, blue, white below; sprite(deck, index, x, y) files
// a prop of the deck in the layer.
class SpriteDrawTest : public RenderTest {
protected:
	void SetUp() override {
		RenderTest::SetUp();
		ASSERT_EQ(Run("screen = KIVOGfxDevice.getFrameBuffer() screen:setClearColor(0, 0, 0, 1)\n"
					  "local viewport = KIVOViewport.new() viewport:setSize(0, 0, 64, 32) viewport:setScale(64, 32)\n"
					  "layer = KIVOLayer.new() layer:setViewport(viewport) screen:setRenderTable({layer})\n"
					  "local image = KIVOImage.new() image:init(2, 2)\n"
					  "image:setRGBA(0, 0, 1, 0, 0) image:setRGBA(1, 0, 0, 1, 0)\n"
					  "image:setRGBA(0, 1, 0, 0, 1) image:setRGBA(1, 1, 1, 1, 1)\n"
					  "texture = KIVOTexture.new() texture:load(image) texture:setFilter(KIVOTexture.GL_NEAREST)\n"
					  "function sprite(deck, index, x, y)\n"
					  "  local prop = KIVOProp.new() prop:setDeck(deck) prop:setIndex(index) prop:setLoc(x, y)\n"
					  "  layer:insertProp(prop)\n"
					  "  return prop\n"
					  "end\n"),
			0);
	}

	void RenderFrame() {
		KIVONodeMgr::Get()->Update();
		AKUSimRender();
	}

	// The pixel whose lower left corner is the world point (x, y).
	uint32_t At(int x, int y) { return ReadPixel(kWidth / 2 + x, kHeight / 2 + y); }

	template <size_t N>
	void ExpectPixels(const Sample (&samples)[N], const std::string& what = "") {
		for (const Sample& sample : samples) {
			EXPECT_EQ(At(sample.mX, sample.mY), sample.mColor) << what << " at " << sample.mX << ", " << sample.mY;
		}
	}

	bool Dark() {
		for (int y = 0; y < kHeight; ++y) {
			for (int x = 0; x < kWidth; ++x) {
				if (ReadPixel(x, y) != kBlack) return false;
			}
		}
		return true;
	}
};

// 100 small sprites of one quad deck and texture, ten by ten.
const char* const kHundredSprites = "deck = KIVOGfxQuadDeck2D.new() deck:setTexture(texture) deck:reserve(1)\n"
									"deck:setRect(1, -1, -1, 1, 1)\n"
									"for i = 0, 99 do sprite(deck, 1, i % 10 * 6 - 27, math.floor(i / 10) * 3 - 13.5) end\n";

} // namespace

TEST_F(SpriteDrawTest, APropPerItemShowsThatItemsTexel) {
	// item i is an 8 x 8 quad about its origin showing texel i
	ASSERT_EQ(Run("deck = KIVOGfxQuadDeck2D.new() deck:setTexture(texture) deck:reserve(4)\n"
				  "for i = 1, 4 do\n"
				  "  local u, v = (i - 1) % 2 / 2, math.floor((i - 1) / 2) / 2\n"
				  "  deck:setRect(i, -4, -4, 4, 4) deck:setUVRect(i, u, v + 0.5, u + 0.5, v)\n"
				  "end\n"
				  "for i = 1, 4 do sprite(deck, i, i * 16 - 40, 0) end\n"
				  // item 6 of 4 is item 2
				  "sprite(deck, 6, -24, 10)\n"),
		0);
	RenderFrame();
	const Sample samples[] = {
		{-24, 0, kRed}, {-8, 0, kGreen}, {8, 0, kBlue}, {24, 0, kWhite},
		{-21, 3, kRed}, {-28, -4, kRed}, {-24, 10, kGreen},
		// between the sprites
		{-16, 0, kBlack}, {0, 0, kBlack}, {24, -5, kBlack},
	};
	ExpectPixels(samples);
}

TEST_F(SpriteDrawTest, FlipsMirrorTheSpriteAboutItsItemsOrigin) {
	// item 1 lies right of its origin, red then green; item 2 above it, red
	// over blue
	ASSERT_EQ(Run("deck = KIVOGfxQuadDeck2D.new() deck:setTexture(texture) deck:reserve(2)\n"
				  "deck:setRect(1, 2, -4, 10, 4) deck:setUVRect(1, 0, 0.5, 1, 0)\n"
				  "deck:setRect(2, -4, 2, 4, 10) deck:setUVRect(2, 0, 1, 0.5, 0)\n"
				  "prop = sprite(deck, 1, 0, 0)\n"),
		0);
	struct Case {
		uint32_t mIndex;
		Sample mSamples[3];
	};
	const Case cases[] = {
		{1, {{3, 0, kRed}, {9, 0, kGreen}, {-4, 0, kBlack}}},
		{1 | 0x20000000, {{-4, 0, kRed}, {-10, 0, kGreen}, {3, 0, kBlack}}},
		// a y flip of an item symmetric in y looks the same
		{1 | 0x40000000, {{3, -1, kRed}, {9, -1, kGreen}, {-4, 0, kBlack}}},
		{2, {{0, 8, kRed}, {0, 3, kBlue}, {0, -4, kBlack}}},
		{2 | 0x40000000, {{0, -9, kRed}, {0, -4, kBlue}, {0, 3, kBlack}}},
		{2 | 0x60000000, {{-1, -9, kRed}, {-1, -4, kBlue}, {0, 3, kBlack}}},
	};
	for (const Case& c : cases) {
		ASSERT_EQ(Run("prop:setIndex(" + std::to_string(c.mIndex) + ")"), 0);
		RenderFrame();
		ExpectPixels(c.mSamples, std::to_string(c.mIndex));
	}
}

TEST_F(SpriteDrawTest, HiddenIndicesAndIndexZeroDrawNothing) {
	ASSERT_EQ(Run("deck = KIVOGfxQuadDeck2D.new() deck:setTexture(texture) deck:reserve(1)\n"
				  "deck:setRect(1, -16, -16, 16, 16)\n"
				  "prop = sprite(deck, 1, 0, 0)\n"),
		0);
	RenderFrame();
	ASSERT_NE(At(0, 0), kBlack);
	for (const char* index : {"0", "0x80000001", "0x80000000", "0xE0000001"}) {
		ASSERT_EQ(Run(std::string("prop:setIndex(") + index + ")"), 0);
		RenderFrame();
		EXPECT_TRUE(Dark()) << index;
	}
}

TEST_F(SpriteDrawTest, ATileDeckCutsItsTextureIntoASpriteSheet) {
	// one sprite per tile, and a grid painting the tiles 4, 3, 2, 1 into
	// four 10-unit cells along y -15 .. -5
	ASSERT_EQ(Run("sheet = KIVOTileDeck2D.new() sheet:setTexture(texture) sheet:setSize(2, 2) "
				  "sheet:setRect(-4, -4, 4, 4)\n"
				  "for i = 1, 4 do sprite(sheet, i, i * 16 - 40, 6) end\n"
				  "tiles = KIVOTileDeck2D.new() tiles:setTexture(texture) tiles:setSize(2, 2)\n"),
		0);
	KIVOGrid* grid = AddGrid("grid", 4, 1);
	for (int x = 0; x < 4; ++x) grid->SetTile(x, 0, static_cast<uint32_t>(4 - x));
	ASSERT_EQ(Run("map = sprite(tiles, 1, -20, -15) map:setGrid(grid)"), 0);
	RenderFrame();
	const Sample samples[] = {
		{-24, 6, kRed}, {-8, 6, kGreen}, {8, 6, kBlue}, {24, 6, kWhite},
		{-15, -10, kWhite}, {-5, -10, kBlue}, {5, -10, kGreen}, {15, -10, kRed},
		{-22, -10, kBlack}, {22, -10, kBlack},
	};
	ExpectPixels(samples);
}

TEST_F(SpriteDrawTest, QuadListPairsPaintInTheListsOrder) {
	// pair 1: a big red square; pair 2: a small green one. List 1 paints
	// them in that order, list 2 from pair 2 on, wrapping to pair 1.
	ASSERT_EQ(Run("list = KIVOGfxQuadListDeck2D.new() list:setTexture(texture)\n"
				  "list:reserveUVQuads(2) list:setUVRect(1, 0, 0, 0.5, 0.5) list:setUVRect(2, 0.5, 0, 1, 0.5)\n"
				  "list:reserveQuads(2) list:setRect(1, -8, -8, 8, 8) list:setRect(2, -3, -3, 3, 3)\n"
				  "list:reservePairs(2) list:setPair(1, 1, 1) list:setPair(2, 2, 2)\n"
				  "list:reserveLists(2) list:setList(1, 1, 2) list:setList(2, 2, 2)\n"
				  "sprite(list, 1, -16, 0) sprite(list, 2, 16, 0)\n"),
		0);
	RenderFrame();
	const Sample samples[] = {
		{-16, 0, kGreen}, {-22, 0, kRed}, {-16, -7, kRed},
		{16, 0, kRed}, {22, 0, kRed}, {0, 0, kBlack},
	};
	ExpectPixels(samples);
}

TEST_F(SpriteDrawTest, AHundredSpritesOfOneDeckAndTextureReachGLAsOneDraw) {
	ASSERT_EQ(Run(kHundredSprites), 0);
	RenderFrame();
	QGLCallRecorder recorder;
	AKUSimRender();
	const std::vector<QGLCall> draws = recorder.Of("qglDrawArrays");
	ASSERT_EQ(draws.size(), 1u);
	// two triangles a sprite
	EXPECT_EQ(draws[0].mArgs.back(), 600);
}

TEST_F(SpriteDrawTest, DrawingALayerOfSpritesAllocatesNothingAfterTheFirstFrame) {
	AllocationCounter counter;
	if (!counter.IsInstalled()) GTEST_SKIP() << "no sanitizer runtime to count allocations";
	ASSERT_EQ(Run(kHundredSprites), 0);
	RenderFrame();
	ASSERT_TRUE(counter.SkipDriver());
	counter.Start();
	AKUSimRender();
	EXPECT_EQ(counter.Stop(), 0u);
	EXPECT_NE(At(-27, -14), kBlack);
}
