#include "kivo-core/KIVOTestContext.h"
#include "kivo-sim/decks/DeckFixtures.h"
#include "kivo-sim/decks/KIVODeckRemapper.h"
#include "kivo-sim/decks/KIVOGrid.h"
#include "kivo-sim/decks/KIVOGridDeck2D.h"
#include "kivo-sim/gfx/KIVOShader.h"
#include "kivo-sim/SmallStack.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

std::vector<float> GridDeckCorners(const QXBox& box) {
	return {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
}

// item, x offset, y offset, x scale, y scale of each drawn item
std::vector<std::vector<float>> Drawn(const TestDeck& deck) {
	std::vector<std::vector<float>> drawn;
	for (const DrawnItem& item : deck.mDrawn) {
		drawn.push_back({static_cast<float>(item.mItem), item.mXOff, item.mYOff, item.mXScale, item.mYScale});
	}
	return drawn;
}

// An 8 x 8 grid of 16-unit cells and tiles whose cell (x, y) holds 10 y + x
// (1-based), drawn through a test deck of 100 unit items.
class GridDeckTest : public ::testing::Test {
protected:
	void SetUp() override {
		mInner = NewGlobalObject<TestDeck>("inner");
		for (int i = 0; i < 100; ++i) mInner->AddItem(-0.5f, -0.5f, 0.5f, 0.5f);
		ASSERT_EQ(mContext.Run("grid = KIVOGrid.new() grid:setSize(8, 8, 16, 16)\n"
							   "for y = 1, 8 do for x = 1, 8 do grid:setTile(x, y, 10 * y + x) end end\n"
							   "d = KIVOGridDeck2D.new() d:setGrid(grid) d:setDeck(inner) d:reserveBrushes(2)\n"
							   "d:setBrush(1, 3, 2, 2, 2)"),
			0);
		mDeck = GlobalObject<KIVOGridDeck2D>("d");
		ASSERT_NE(mDeck, nullptr);
	}

	SimTestContext mContext;
	TestDeck* mInner = nullptr;
	KIVOGridDeck2D* mDeck = nullptr;
};

} // namespace

TEST_F(GridDeckTest, ABrushDrawsItsCellsAtTheirCentresAndBoundsThem) {
	mDeck->Draw(1, nullptr);
	EXPECT_THAT(Drawn(*mInner), ElementsAre(ElementsAre(23, 8, 8, 16, 16), ElementsAre(24, 24, 8, 16, 16),
									ElementsAre(33, 8, 24, 16, 16), ElementsAre(34, 24, 24, 16, 16)));
	EXPECT_THAT(GridDeckCorners(mDeck->GetBounds(1, nullptr)), ElementsAre(0, 0, 0, 32, 32, 0));
	EXPECT_EQ(mDeck->GetContentMask(), 1u);

	// the brush offset moves the stamp unscaled; the call's offset and scale apply too
	ASSERT_EQ(mContext.Run("d:setBrush(1, 3, 2, 2, 2, 100)"), 0);
	mInner->mDrawn.clear();
	mDeck->Draw(1 | KIVODeck::INDEX_X_FLIP, nullptr, 1, 2, 3, 2, 1, 1);
	EXPECT_THAT(Drawn(*mInner)[0], ElementsAre(23, 1 - 16 + 100, 2 + 8, -32, 16));
	EXPECT_EQ(mInner->mDrawn[0].mZOff, 3);
	EXPECT_EQ(mInner->mDrawn[0].mZScale, 1);
	EXPECT_THAT(GridDeckCorners(mDeck->GetBounds(1, nullptr)), ElementsAre(100, 0, 0, 132, 32, 0));

	// item 3 of two brushes is brush 1; a brush never set is cell (1, 1)
	mInner->mDrawn.clear();
	mDeck->Draw(3, nullptr);
	EXPECT_EQ(mInner->mDrawn.size(), 4u);
	mInner->mDrawn.clear();
	mDeck->Draw(2, nullptr);
	EXPECT_THAT(Drawn(*mInner), ElementsAre(ElementsAre(11, 8, 8, 16, 16)));
}

TEST_F(GridDeckTest, BrushesWrapPastTheGridAndFollowItsTilesAndTheRemapper) {
	// columns 8 and 9: the second is column 1 again, drawn further right
	ASSERT_EQ(mContext.Run("d:setBrush(2, 8, 1, 2, 1) grid:setTile(8, 1, 0) grid:setTile(1, 1, 5 + KIVOGrid.TILE_X_FLIP)"), 0);
	mDeck->Draw(2, nullptr);
	EXPECT_THAT(Drawn(*mInner), ElementsAre(ElementsAre(5, 24, 8, -16, 16)));

	// hidden tiles draw nothing; the remapper turns tile 5 into 7
	ASSERT_EQ(mContext.Run("grid:setTile(1, 1, 5) grid:setTile(8, 1, 6 + KIVOGrid.TILE_HIDE)\n"
						   "r = KIVODeckRemapper.new() r:reserve(10) r:setRemap(5, 7) d:setRemapper(r)"),
		0);
	mInner->mDrawn.clear();
	mDeck->Draw(2, nullptr);
	EXPECT_THAT(Drawn(*mInner), ElementsAre(ElementsAre(7, 24, 8, 16, 16)));

	// a width of 0 draws no cell; indices outside the brushes change nothing
	ASSERT_EQ(mContext.Run("d:setBrush(2, 1, 1, 0, 3) d:setBrush(0, 5, 5, 1, 1) d:setBrush(3, 5, 5, 1, 1) d:setBrush(-1, 5, 5)"), 0);
	mInner->mDrawn.clear();
	mDeck->Draw(2, nullptr);
	mDeck->Draw(1, nullptr);
	EXPECT_EQ(mInner->mDrawn.size(), 4u);
	EXPECT_EQ(mInner->mDrawn[0].mItem, 23u);
}

TEST_F(GridDeckTest, TheDeckBoxHoldsEveryBrushAndNothingDrawsWithoutAllThree) {
	ASSERT_EQ(mContext.Run("d:reserveBrushes(3) d:setBrush(1, 1, 1, 1, 1, -20, 0) d:setBrush(2, 1, 1, 3, 1, 0, 40)\n"
						   "d:setBrush(3, 1, 1, 1, 2)"),
		0);
	// boxes (-20, 0)-(-4, 16), (0, 40)-(48, 56), (0, 0)-(16, 32), then mirrored
	EXPECT_THAT(GridDeckCorners(mDeck->GetBounds()), ElementsAre(-48, -56, 0, 48, 56, 0));

	ASSERT_EQ(mContext.Run("d:setDeck()"), 0);
	mDeck->Draw(1, nullptr);
	ASSERT_EQ(mContext.Run("d:setDeck(inner) d:setGrid(nil)"), 0);
	mDeck->Draw(1, nullptr);
	EXPECT_THAT(GridDeckCorners(mDeck->GetBounds(1, nullptr)), ElementsAre(0, 0, 0, 0, 0, 0));
	ASSERT_EQ(mContext.Run("d:setGrid(grid) d:reserveBrushes(0)"), 0);
	mDeck->Draw(1, nullptr);
	EXPECT_THAT(GridDeckCorners(mDeck->GetBounds()), ElementsAre(0, 0, 0, 0, 0, 0));
	// a grid without cells draws nothing either
	ASSERT_EQ(mContext.Run("d:reserveBrushes(1) empty = KIVOGrid.new() d:setGrid(empty)"), 0);
	mDeck->Draw(1, nullptr);
	EXPECT_TRUE(mInner->mDrawn.empty());

	// an object of another class is a bad cast and empties the pointer
	EXPECT_THAT(mContext.RunCaptured("d:setGrid(inner)"), HasSubstr("TestDeck"));
	mDeck->Draw(1, nullptr);
	EXPECT_TRUE(mInner->mDrawn.empty());
}

TEST_F(GridDeckTest, TheInnerDecksShaderAndTextureStandUnlessTheDeckHasItsOwn) {
	ASSERT_EQ(mContext.Run("s = KIVOShader.new() t = KIVOShader.new() inner:setShader(s)"), 0);
	KIVODeckGfxState state;
	mDeck->FillGfxState(state);
	EXPECT_EQ(state.GetShader(), GlobalObject<KIVOGfxState>("s"));
	ASSERT_EQ(mContext.Run("d:setShader(t)"), 0);
	KIVODeckGfxState own;
	mDeck->FillGfxState(own);
	EXPECT_EQ(own.GetShader(), GlobalObject<KIVOGfxState>("t"));
}

// A grid deck reaching itself recursed until the stack ran out.
TEST_F(GridDeckTest, ADeckThatReachesItselfStopsAtTheSecondVisit) {
	ASSERT_EQ(mContext.Run("grid:setTile(3, 2, 1) d:setDeck(d)"), 0);
	mDeck->Draw(1, nullptr);
	KIVODeckGfxState state;
	mDeck->FillGfxState(state);
	EXPECT_EQ(state.GetShader(), nullptr);
	EXPECT_THAT(GridDeckCorners(mDeck->GetBounds()), ElementsAre(-32, -32, 0, 32, 32, 0));

	// through a chain: d draws e, e draws d, which stops; e's own cells reach the test deck
	ASSERT_EQ(mContext.Run("e = KIVOGridDeck2D.new() e:setGrid(grid) e:reserveBrushes(1) e:setBrush(1, 1, 1, 2, 1)\n"
						   "e:setDeck(d) d:setDeck(e) d:reserveBrushes(1)"),
		0);
	KIVOGridDeck2D* other = GlobalObject<KIVOGridDeck2D>("e");
	ASSERT_NE(other, nullptr);
	mDeck->Draw(1, nullptr);
	other->Draw(1, nullptr);
	mDeck->FillGfxState(state);
	EXPECT_TRUE(mInner->mDrawn.empty());
	// the chain still draws once it ends in a deck
	ASSERT_EQ(mContext.Run("e:setDeck(inner)"), 0);
	mDeck->Draw(1, nullptr);
	EXPECT_FALSE(mInner->mDrawn.empty());
}

// Script-built chains of grid decks, each the inner deck of the one before,
// cost memory, never stack: the draw and the state fill stop past the
// nesting bound, and dropping the chain frees it in a loop.
TEST(GridDeckChains, DrawStopsPastTheNestingBoundAndLongChainsFreeOnASmallStack) {
	std::string drawnAtBound;
	std::string drawnPastBound;
	std::string output;
	ASSERT_TRUE(RunOnSmallStack([&] {
		SimTestContext context;
		TestDeck* inner = NewGlobalObject<TestDeck>("inner");
		inner->AddItem(-0.5f, -0.5f, 0.5f, 0.5f);
		// the outermost deck is made first, so it is the last the collector reaches
		context.Run("grid = KIVOGrid.new() grid:setSize(1, 1, 16, 16) grid:setTile(1, 1, 1)\n"
					"function chain(length)\n"
					"  local decks = {}\n"
					"  for i = 1, length do\n"
					"    local deck = KIVOGridDeck2D.new() deck:setGrid(grid) deck:reserveBrushes(1)\n"
					"    if i > 1 then decks[i - 1]:setDeck(deck) end\n"
					"    decks[i] = deck\n"
					"  end\n"
					"  decks[length]:setDeck(inner)\n"
					"  return decks[1]\n"
					"end\n");
		for (const auto& [length, drawn] : {std::pair<int, std::string*> {256, &drawnAtBound}, {257, &drawnPastBound}}) {
			context.Run("top = chain(" + std::to_string(length) + ")");
			inner->mDrawn.clear();
			GlobalObject<KIVOGridDeck2D>("top")->Draw(1, nullptr);
			*drawn = std::to_string(inner->mDrawn.size());
		}
		context.Run("top = chain(20000)");
		KIVOGridDeck2D* top = GlobalObject<KIVOGridDeck2D>("top");
		output = CapturedOutput([&] {
			top->Draw(1, nullptr);
			KIVODeckGfxState state;
			top->FillGfxState(state);
		});
		context.Run("top = nil");
		CollectGarbage();
	}));
	EXPECT_EQ(drawnAtBound, "1");
	EXPECT_EQ(drawnPastBound, "0");
	EXPECT_THAT(output, HasSubstr("nest deeper than 256"));
}
