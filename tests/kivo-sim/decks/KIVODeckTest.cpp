/*
 * Pins down how a deck turns a 32-bit index into a drawn item or a box. The fixture fills a
 * TestDeck with seven items, and the tests call Draw, GetBounds, ItemContains and FillGfxState on
 * it. An index goes through the remapper first if there is one, then its flags are split off, and
 * the item number less one, modulo the item count, picks the element. Draws pile up in mDrawn, so
 * it is cleared between draws that are checked apart, while mDeckBoundsComputed shows whether a
 * box was worked out again or reused.
 */
#include "kivo-sim/decks/DeckFixtures.h"
#include "kivo-sim/decks/KIVODeck.h"
#include "kivo-sim/decks/KIVODeckRemapper.h"
#include "kivo-sim/gfx/KIVOShader.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using ::testing::ElementsAre;

namespace {

// x, y, z of min then max
std::vector<float> DeckCorners(const QXBox& box) {
	return {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
}

class DeckTest : public ::testing::Test {
protected:
	// Seven items: element i spans x i .. i + 1, y 0 .. 2.
	void SetUp() override {
		mDeck = NewGlobalObject<TestDeck>("deck");
		for (int i = 0; i < 7; ++i) mDeck->AddItem(static_cast<float>(i), 0, static_cast<float>(i + 1), 2);
	}

	SimTestContext mContext;
	// Borrowed: the script global "deck" holds the object, so a test must not clear that global
	// while it still uses this pointer.
	TestDeck* mDeck = nullptr;
};

} // namespace

// Item numbers are 1-based and wrap: 9 reaches element (9 - 1) % 7 = 1. Only an index of exactly 0
// counts as empty; a flip or bit 28 beside an item number of 0 still draws. Bit 28 is not part of
// the item number, so 2 | 0x10000000 stays item 2.
TEST_F(DeckTest, TheIndexFlagsDecideWhetherAndHowAnItemIsDrawn) {
	// (2^32 - 1) mod 7 is 3: the element an item number of 0 reaches
	struct Case {
		uint32_t mIndex;
		bool mDrawn;
		uint32_t mItem;
		uint32_t mElement;
		float mXScale;
		float mYScale;
	};
	const Case cases[] = {
		{0, false, 0, 0, 0, 0},
		{1 | KIVODeck::INDEX_HIDE, false, 0, 0, 0, 0},
		{KIVODeck::INDEX_HIDE, false, 0, 0, 0, 0},
		{1, true, 1, 0, 2, 3},
		{1 | KIVODeck::INDEX_X_FLIP, true, 1, 0, -2, 3},
		{2 | 0x10000000 | KIVODeck::INDEX_X_FLIP, true, 2, 1, -2, 3},
		{3 | KIVODeck::INDEX_Y_FLIP | KIVODeck::INDEX_X_FLIP, true, 3, 2, -2, -3},
		{KIVODeck::INDEX_X_FLIP, true, 0, 3, -2, 3},
		{0x10000000, true, 0, 3, 2, 3},
		{9, true, 9, 1, 2, 3},
		{0x0FFFFFFF, true, 0x0FFFFFFF, (0x0FFFFFFFu - 1) % 7, 2, 3},
	};
	for (const Case& c : cases) {
		mDeck->mDrawn.clear();
		mDeck->Draw(c.mIndex, nullptr, 10, 20, 30, 2, 3, 4);
		ASSERT_EQ(mDeck->mDrawn.size(), c.mDrawn ? 1u : 0u) << std::hex << c.mIndex;
		// A hidden or empty index leaves mDrawn empty, so reading its first entry would be out of
		// range.
		if (!c.mDrawn) continue;
		const DrawnItem& drawn = mDeck->mDrawn[0];
		EXPECT_EQ(drawn.mItem, c.mItem) << std::hex << c.mIndex;
		EXPECT_EQ(drawn.mElement, c.mElement) << std::hex << c.mIndex;
		// a flip mirrors about the offset point: offsets and z pass unchanged
		EXPECT_THAT((std::vector<float> {drawn.mXOff, drawn.mYOff, drawn.mZOff, drawn.mXScale, drawn.mYScale, drawn.mZScale}),
			ElementsAre(10, 20, 30, c.mXScale, c.mYScale, 4)) << std::hex << c.mIndex;
	}

	mDeck->mDrawn.clear();
	// The short call relies on the defaults, offset 0 and scale 1, so the Y flip shows up as a Y
	// scale of -1.
	mDeck->Draw(2 | KIVODeck::INDEX_Y_FLIP, nullptr);
	ASSERT_EQ(mDeck->mDrawn.size(), 1u);
	EXPECT_THAT((std::vector<float> {mDeck->mDrawn[0].mXOff, mDeck->mDrawn[0].mXScale, mDeck->mDrawn[0].mYScale,
					mDeck->mDrawn[0].mZScale}), ElementsAre(0, 1, -1, 1));
}

TEST_F(DeckTest, BoundsOfAnIndexAreTheItemsMirroredByItsFlips) {
	struct Case {
		uint32_t mIndex;
		std::vector<float> mCorners;
	};
	// Item 2 is element 1, x 1 .. 2 and y 0 .. 2. Mirroring negates and swaps the two ends, so the
	// X flip gives -2 .. -1 and min stays below max.
	const Case cases[] = {
		{2, {1, 0, 0, 2, 2, 0}},
		{2 | KIVODeck::INDEX_Y_FLIP, {1, -2, 0, 2, 0, 0}},
		{2 | KIVODeck::INDEX_X_FLIP, {-2, 0, 0, -1, 2, 0}},
		{2 | KIVODeck::INDEX_X_FLIP | KIVODeck::INDEX_Y_FLIP | 0x10000000, {-2, -2, 0, -1, 0, 0}},
		// neither hide nor an item number of 0 is tested on the bounds path
		{2 | KIVODeck::INDEX_HIDE, {1, 0, 0, 2, 2, 0}},
		{0, {3, 0, 0, 4, 2, 0}},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(DeckCorners(mDeck->GetBounds(c.mIndex, nullptr)), c.mCorners) << std::hex << c.mIndex;
	}

	// points on an edge are inside
	const QXMetaVec2D<float> points[] = {{-2, 0}, {-1, -2}, {-1.5f, -1}, {-0.99f, -1}, {-1.5f, 0.01f}};
	// With both flips item 2 covers x -2 .. -1 and y -2 .. 0. The first two points are corners of
	// that box, and the last two miss it by 0.01 in one axis each.
	std::vector<bool> inside;
	for (const auto& point : points) inside.push_back(mDeck->ItemContains(2 | KIVODeck::INDEX_FLIP_MASK, nullptr, point));
	EXPECT_THAT(inside, ElementsAre(true, true, true, false, false));
}

TEST_F(DeckTest, TheWholeDeckBoxIsSymmetricAndKeptUntilTheGeometryChanges) {
	TestDeck* deck = NewGlobalObject<TestDeck>("other");
	deck->AddItem(1, 0, 3, 2);
	// The largest distance from the origin in each axis is used on both sides, so that the box
	// also holds flipped items: x 1 .. 3 gives -3 .. 3.
	EXPECT_THAT(DeckCorners(deck->GetBounds()), ElementsAre(-3, -2, 0, 3, 2, 0));
	EXPECT_THAT(DeckCorners(deck->GetBounds()), ElementsAre(-3, -2, 0, 3, 2, 0));
	EXPECT_EQ(deck->mDeckBoundsComputed, 1);

	// shader, texture and bounds deck are no geometry
	deck->SetShader(&KIVOShaderMgr::Get()->GetShader(KIVOShaderMgr::LINE_SHADER));
	deck->SetBoundsDeck(mDeck);
	deck->GetBounds();
	EXPECT_EQ(deck->mDeckBoundsComputed, 1);

	// Changing an item must drop the kept box. The far ends are now x = -5 and y = 6, which mirror
	// to 5 and -6.
	deck->SetItem(0, -5, 1, -4, 6);
	EXPECT_THAT(DeckCorners(deck->GetBounds()), ElementsAre(-5, -6, 0, 5, 6, 0));
	EXPECT_EQ(deck->mDeckBoundsComputed, 2);
	deck->SetBoundsDeck(nullptr);
	deck->SetShader(nullptr);
}

TEST_F(DeckTest, ABoundsDeckAnswersForItemsButNotForTheDeckBox) {
	TestDeck* boundsDeck = NewGlobalObject<TestDeck>("boundsDeck");
	boundsDeck->AddItem(0, 0, 4, 2);
	boundsDeck->AddItem(-1, -1, 1, 1);
	mDeck->SetBoundsDeck(boundsDeck);
	// The item number wraps by the bounds deck's own count: with two items, 3 reaches element (3 -
	// 1) % 2 = 0, not element 2 of the drawing deck.
	EXPECT_THAT(DeckCorners(mDeck->GetBounds(3, nullptr)), ElementsAre(0, 0, 0, 4, 2, 0));
	EXPECT_THAT(DeckCorners(mDeck->GetBounds(2 | KIVODeck::INDEX_X_FLIP, nullptr)), ElementsAre(-1, -1, 0, 1, 1, 0));
	EXPECT_THAT(DeckCorners(mDeck->GetBounds()), ElementsAre(-7, -2, 0, 7, 2, 0));
	EXPECT_EQ(boundsDeck->mDeckBoundsComputed, 0);

	// the bounds deck stays alive through the deck alone
	mContext.Run("boundsDeck = nil collectgarbage()");
	EXPECT_THAT(DeckCorners(mDeck->GetBounds(2, nullptr)), ElementsAre(-1, -1, 0, 1, 1, 0));
}

TEST_F(DeckTest, TheRemapperRunsBeforeTheFlagsAreRead) {
	KIVODeckRemapper* remapper = NewGlobalObject<KIVODeckRemapper>("remapper");
	remapper->Reserve(5);
	// The entry carries a flip of its own, which combines with the caller's by exclusive or; the
	// entry for item 4 carries the hide bit instead.
	remapper->SetRemap(3, 5 | KIVODeck::INDEX_X_FLIP);
	remapper->SetRemap(4, KIVODeck::INDEX_HIDE | 1);

	// Only the first two calls draw. The two X flips cancel to a scale of 1, the plain 3 takes the
	// entry's flip and gives -1, the caller's hide bit survives the remap, and item 4 is hidden by
	// its entry.
	mDeck->Draw(3 | KIVODeck::INDEX_X_FLIP, remapper);
	mDeck->Draw(3, remapper);
	mDeck->Draw(3 | KIVODeck::INDEX_HIDE, remapper);
	mDeck->Draw(4, remapper);
	ASSERT_EQ(mDeck->mDrawn.size(), 2u);
	EXPECT_EQ(mDeck->mDrawn[0].mItem, 5u);
	EXPECT_EQ(mDeck->mDrawn[0].mXScale, 1);
	EXPECT_EQ(mDeck->mDrawn[1].mItem, 5u);
	EXPECT_EQ(mDeck->mDrawn[1].mXScale, -1);

	// Item 5 is element 4, x 4 .. 5, mirrored by the entry's flip; the caller's flip in the next
	// check turns it back.
	EXPECT_THAT(DeckCorners(mDeck->GetBounds(3, remapper)), ElementsAre(-5, 0, 0, -4, 2, 0));
	EXPECT_THAT(DeckCorners(mDeck->GetBounds(3 | KIVODeck::INDEX_X_FLIP, remapper)), ElementsAre(4, 0, 0, 5, 2, 0));
}

TEST_F(DeckTest, TheDeckProposesItsShaderOrItsPresetAndItsTexture) {
	KIVOShaderMgr* shaderMgr = KIVOShaderMgr::Get();
	KIVOGfxState* preset = &shaderMgr->GetShader(KIVOShaderMgr::DECK2D_SHADER);
	KIVOGfxState* line = &shaderMgr->GetShader(KIVOShaderMgr::LINE_SHADER);
	KIVOGfxState* font = &shaderMgr->GetShader(KIVOShaderMgr::FONT_SHADER);

	KIVODeckGfxState state;
	mDeck->FillGfxState(state);
	EXPECT_EQ(state.GetShader(), preset);
	EXPECT_EQ(state.GetTexture(), nullptr);
	// what a prop does after its deck: its own shader wins, a null changes nothing
	state.SetShader(line);
	state.SetShader(nullptr);
	EXPECT_EQ(state.GetShader(), line);

	mDeck->SetDefaultShaderID(KIVOShaderMgr::MESH_SHADER);
	KIVODeckGfxState meshState;
	mDeck->FillGfxState(meshState);
	EXPECT_EQ(meshState.GetShader(), &shaderMgr->GetShader(KIVOShaderMgr::MESH_SHADER));

	// any bindable state serves as texture
	mDeck->SetShader(line);
	mDeck->SetTexture(font);
	KIVODeckGfxState ownState;
	// A texture already in the state is replaced by the deck's own.
	ownState.SetTexture(preset);
	mDeck->FillGfxState(ownState);
	EXPECT_EQ(ownState.GetShader(), line);
	EXPECT_EQ(ownState.GetTexture(), font);
	mDeck->SetShader(nullptr);
	mDeck->SetTexture(nullptr);

	EXPECT_EQ(mDeck->GetContentMask(), 1u);
	mDeck->SetContentMask(6);
	// what a prop's setDeck casts a script argument to
	EXPECT_EQ(GlobalObject<KIVODeck>("deck"), mDeck);
	EXPECT_EQ(mDeck->GetContentMask(), 6u);
}
