#include "kivo-sim/decks/DeckDrawFixtures.h"
#include "kivo-sim/decks/KIVOScriptDeck.h"
#include "kivo-sim/gfx/KIVOShader.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

std::vector<float> ScriptDeckCorners(const QXBox& box) {
	return {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
}

// "d" is a new script deck.
class ScriptDeckTest : public RenderTest {
protected:
	void SetUp() override {
		RenderTest::SetUp();
		ASSERT_EQ(Run("d = KIVOScriptDeck.new()"), 0);
		mDeck = GlobalObject<KIVOScriptDeck>("d");
		ASSERT_NE(mDeck, nullptr);
	}

	// What the script printed while the deck drew the index.
	std::string Draw(uint32_t index, float xOff = 0, float yOff = 0, float xScale = 1, float yScale = 1) {
		return CapturedOutput([&] { mDeck->Draw(index, nullptr, xOff, yOff, 0, xScale, yScale, 1); });
	}

	KIVOScriptDeck* mDeck = nullptr;
};

} // namespace

TEST_F(ScriptDeckTest, WithoutCallbacksItDrawsNothingAndEveryItemHasTheSetRect) {
	EXPECT_EQ(mDeck->GetContentMask(), 0xFFFFFFFFu);
	KIVODeckGfxState gfxState;
	mDeck->FillGfxState(gfxState);
	EXPECT_EQ(gfxState.GetShader(), static_cast<KIVOGfxState*>(&KIVOShaderMgr::Get()->GetShader(KIVOShaderMgr::LINE_SHADER)));

	ASSERT_EQ(Run("d:setRect(0, 0, 10, 20)"), 0);
	DrawCapture capture;
	mDeck->Draw(1, nullptr);
	KIVOGfxDevice::Get()->FlushBatch();
	EXPECT_TRUE(capture.Calls().empty());
	for (uint32_t item : {1u, 5u, 0u}) EXPECT_THAT(ScriptDeckCorners(mDeck->GetBounds(item, nullptr)), ElementsAre(0, 0, 0, 10, 20, 0));
	EXPECT_THAT(ScriptDeckCorners(mDeck->GetBounds()), ElementsAre(-10, -20, 0, 10, 20, 0));
	// a new rect is seen by the next deck box query; item rects are taken as set
	ASSERT_EQ(Run("d:setRect(-3, 0, 2, 5)"), 0);
	EXPECT_THAT(ScriptDeckCorners(mDeck->GetBounds()), ElementsAre(-3, -5, 0, 3, 5, 0));
	ASSERT_EQ(Run("d:setRect(5, 5, 1, 1)"), 0);
	EXPECT_THAT(ScriptDeckCorners(mDeck->GetBounds(1, nullptr)), ElementsAre(5, 5, 0, 1, 1, 0));
}

TEST_F(ScriptDeckTest, RectCallbacksGiveOrderedBoundsAndAFailingOneGivesTheSetRect) {
	ASSERT_EQ(Run("d:setRect(1, 2, 3, 4)"), 0);
	struct Case {
		const char* mCallback;
		uint32_t mItem;
		std::vector<float> mBounds;
	};
	const Case cases[] = {
		{"function(n) return 10, 10, 0, 0 end", 1, {0, 0, 0, 10, 10, 0}},
		{"function(n) return n, -n end", 3, {0, -3, 0, 3, 0, 0}},
		{"function(n) return 'a', {}, n * 2, 7 end", 4, {0, 0, 0, 8, 7, 0}},
		// the callback sees items after remapping and flags, 0 included
		{"function(n) return n, n, n, n end", KIVODeck::INDEX_Y_FLIP, {0, 0, 0, 0, 0, 0}},
		{"function(n) error('no rect for ' .. n) end", 2, {1, 2, 0, 3, 4, 0}},
		{"function(n) return 1, 2, 3, 4, 5, 6, 7 end", 2, {1, 2, 0, 3, 4, 0}},
	};
	for (const Case& c : cases) {
		ASSERT_EQ(Run(std::string("d:setRectCallback(") + c.mCallback + ")"), 0);
		EXPECT_THAT(ScriptDeckCorners(mDeck->GetBounds(c.mItem, nullptr)), testing::ElementsAreArray(c.mBounds)) << c.mCallback;
	}
	// the failure is reported through the traceback handler
	ASSERT_EQ(Run("d:setRectCallback(function() error('boom') end)"), 0);
	QXBox bounds;
	EXPECT_THAT(CapturedOutput([&] { bounds = mDeck->GetBounds(1, nullptr); }), HasSubstr("boom"));
	EXPECT_THAT(ScriptDeckCorners(bounds), ElementsAre(1, 2, 0, 3, 4, 0));

	// the total rect callback is asked once until the deck box goes stale
	ASSERT_EQ(Run("calls = 0 d:setTotalRectCallback(function() calls = calls + 1 return -1, -1, calls, 2 end)"), 0);
	EXPECT_THAT(ScriptDeckCorners(mDeck->GetBounds()), ElementsAre(-1, -2, 0, 1, 2, 0));
	EXPECT_THAT(ScriptDeckCorners(mDeck->GetBounds()), ElementsAre(-1, -2, 0, 1, 2, 0));
	ASSERT_EQ(Run("d:setRect(0, 0, 0, 0)"), 0);
	EXPECT_THAT(ScriptDeckCorners(mDeck->GetBounds()), ElementsAre(-2, -2, 0, 2, 2, 0));
	ASSERT_EQ(Run("d:setTotalRectCallback(function() error('no total') end)"), 0);
	EXPECT_THAT(ScriptDeckCorners(mDeck->GetBounds()), ElementsAre(0, 0, 0, 0, 0, 0));

	// a callback must be a function: nothing is replaced
	EXPECT_THAT(mContext->RunCaptured("d:setRectCallback(5) d:setDrawCallback(nil)"), HasSubstr("Param type mismatch"));
}

TEST_F(ScriptDeckTest, TheDrawCallbackGetsTheItemItsPlacementAndTheFlipsInItsScales) {
	EXPECT_EQ(Draw(1), "");
	ASSERT_EQ(Run("d:setDrawCallback(function(...) print(...) end)"), 0);
	struct Case {
		uint32_t mIndex;
		const char* mPrinted;
	};
	const Case cases[] = {
		{1, "1\t10\t20\t2\t3\n"},
		{7 | KIVODeck::INDEX_X_FLIP, "7\t10\t20\t-2\t3\n"},
		{KIVODeck::INDEX_Y_FLIP, "0\t10\t20\t2\t-3\n"},
		{0, ""},
		{1 | KIVODeck::INDEX_HIDE, ""},
	};
	for (const Case& c : cases) EXPECT_EQ(Draw(c.mIndex, 10, 20, 2, 3), c.mPrinted) << std::hex << c.mIndex;

	// the device is set up for immediate-mode drawing in model space
	ASSERT_EQ(Run("d:setDrawCallback(function() end)"), 0);
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	device->UseVertexPreset(KIVOVertexFormatMgr::XYZWUVC);
	Draw(1);
	EXPECT_EQ(device->GetVertexFormat(), &KIVOVertexFormatMgr::Get()->GetFormat(KIVOVertexFormatMgr::XYZWC));

	// a callback failing every time leaves later draws and items untouched
	ASSERT_EQ(Run("d:setDrawCallback(function(n) if n == 2 then error('bad item') end print(n) end)"), 0);
	EXPECT_THAT(Draw(2), HasSubstr("bad item"));
	EXPECT_EQ(Draw(3), "3\n");
	EXPECT_THAT(Draw(2), HasSubstr("bad item"));
	EXPECT_EQ(Draw(4), "4\n");
}

TEST_F(ScriptDeckTest, TheDeckOutlivesACallbackThatDropsItsLastReference) {
	// the only reference is the global; each callback drops it and collects
	ASSERT_EQ(Run("function drop() d = nil collectgarbage() collectgarbage() end\n"
				  "d:setTotalRectCallback(function() drop() return -4, -4, 4, 4 end)\n"
				  "d:setDrawCallback(function(n) drop() print('drew', n) end)\n"
				  "d:setRectCallback(function(n) drop() return 0, 0, n, n end)\n"),
		0);
	EXPECT_THAT(ScriptDeckCorners(mDeck->GetBounds()), ElementsAre(-4, -4, 0, 4, 4, 0));
	EXPECT_THAT(ScriptDeckCorners(mDeck->GetBounds(3, nullptr)), ElementsAre(0, 0, 0, 3, 3, 0));
	EXPECT_EQ(Draw(2), "drew\t2\n");
	// once the calls are over, the deck goes at the next collection
	ASSERT_EQ(Run("collectgarbage() collectgarbage()"), 0);
}

TEST_F(DeckDrawTest, AScriptDeckDrawsLinesWhereItsPropStandsMirroredByAFlip) {
	// from the item origin a line 10 long along x (mirrored by an X flip) and one 5 up
	ASSERT_EQ(Run("deck = KIVOScriptDeck.new()\n"
				  "deck:setDrawCallback(function(n, x, y, xScale, yScale)\n"
				  "  KIVODraw.drawLine(x, y + 0.5, x + 10 * xScale, y + 0.5)\n"
				  "  KIVODraw.drawLine(x + 0.5, y, x + 0.5, y + 5)\n"
				  "end)\n"
				  "prop = KIVOProp.new() prop:setDeck(deck) prop:setLoc(20, 10)\n"
				  "flipped = KIVOProp.new() flipped:setDeck(deck) flipped:setLoc(45, 10)\n"
				  "flipped:setIndex(1 + 0x20000000) flipped:setColor(1, 0, 0, 1)\n"),
		0);
	RenderProps({"prop", "flipped"});
	// the white line runs right of x 20, the red one left of x 45; the
	// vertical lines stand on them
	EXPECT_EQ(Row(10, 18, 19), "..");
	EXPECT_EQ(Row(10, 21, 28), std::string(8, '#'));
	EXPECT_EQ(Row(10, 31, 33), "...");
	EXPECT_EQ(Row(10, 36, 43), std::string(8, 'r'));
	EXPECT_EQ(Row(10, 46, 48), "...");
	EXPECT_EQ(Column(20, 11, 13), "###");
	EXPECT_EQ(Column(45, 11, 13), "rrr");
	EXPECT_EQ(Row(12, 21, 28), std::string(8, '.'));
	EXPECT_EQ(Column(20, 16, 18), "...");
}
