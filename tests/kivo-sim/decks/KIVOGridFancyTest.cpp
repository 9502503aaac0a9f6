/*
 * Covers a grid whose cells carry a palette colour number, an alpha and a scale besides their
 * tile. Scripts set the cells up and read them back, and native Draw calls send them to a PenDeck,
 * which records the pen colour in force as each item arrives. The colour travels through the pen
 * of the one KIVOGfxDevice rather than through the draw arguments, so tests that draw put a known
 * pen colour in place first. Scripts count cells from 1, while KIVOCellCoord counts from 0 and a
 * draw includes both of its corner cells.
 */
#include "kivo-core/KIVOTestContext.h"
#include "kivo-sim/decks/DeckFixtures.h"
#include "kivo-sim/decks/KIVOGridFancy.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using ::testing::ElementsAre;

namespace {

// A test deck that also notes the pen colour each item is drawn with.
class PenDeck : public TestDeck {
public:
	// One r, g, b, a entry per drawn item, in draw order. Clearing it leaves mDrawn alone, so the
	// two line up only until one of them is cleared.
	std::vector<std::vector<float>> mPens;

protected:
	void DrawItemAt(uint32_t item, float xOff, float yOff, float zOff, float xScale, float yScale,
		float zScale) override {
		// The pen has to be read during the draw, because the grid puts the old colour back before
		// its Draw returns.
		const QXColorVec& pen = KIVOGfxDevice::Get()->GetPenColor();
		mPens.push_back({pen.r, pen.g, pen.b, pen.a});
		TestDeck::DrawItemAt(item, xOff, yOff, zOff, xScale, yScale, zScale);
	}
};

class GridFancyTest : public ::testing::Test {
protected:
	// Returns what Lua prints: values parted by tabs, with a newline at the end. Statements can be
	// run first by wrapping them in a function that is called on the spot.
	std::string Print(const std::string& expression) { return mContext.RunCaptured("print(" + expression + ")"); }
	// one unit item, drawn with the pen noted
	PenDeck* NewDeck() {
		PenDeck* deck = NewGlobalObject<PenDeck>("deck");
		deck->AddItem(-0.5f, -0.5f, 0.5f, 0.5f);
		// White leaves the cell colours unchanged when they are multiplied by the pen.
		KIVOGfxDevice::Get()->SetPenColorVec(QXColorVec(1, 1, 1, 1));
		return deck;
	}

	SimTestContext mContext;
};

} // namespace

TEST_F(GridFancyTest, CellsReadWhiteOpaqueAndUnscaledAfterASizeChange) {
	ASSERT_EQ(mContext.Run("f = KIVOGridFancy.new() f:setSize(3, 2) f:setTile(1, 1, 4)"), 0);
	// The cases share one grid and run in order, so later ones see what earlier ones set. Setting
	// palette entry 3 grows the palette from one entry to four and fills the gap with white, which
	// is why entries 1 and 2 read white next. A row setter leaves cells without a value alone and
	// ignores values past the last column.
	const std::pair<const char*, const char*> cases[] = {
		{"f:getAlpha(3, 2), f:getScale(3, 2), f:getColor(3, 2), f:getTile(1, 1)", "1\t1\t0\t4\n"},
		{"f:getPalette(0)", "1\t1\t1\t1\n"},
		// outside the grid every read is 0
		{"f:getAlpha(4, 1), f:getScale(0, 1), f:getColor(1, 3)", "0\t0\t0\n"},
		{"(function() f:setPalette(3, 1, 0, 0, 0.5) return f:getPalette(3) end)()", "1\t0\t0\t0.5\n"},
		{"f:getPalette(1)", "1\t1\t1\t1\n"},
		{"f:getPalette(2)", "1\t1\t1\t1\n"},
		{"(function() f:setPalette(2, 0, 1, 0) return f:getPalette(2) end)()", "0\t1\t0\t1\n"},
		{"f:getPalette(9)", "1\t1\t1\t1\n"},
		{"f:getPalette(-1)", "1\t1\t1\t1\n"},
		{"(function() f:setRowAlpha(2, 0.5, 0.25) f:setRowScale(1, 3) f:setRowColor(2, 2, 2, 2, 2) "
		 "return f:getAlpha(1, 2), f:getAlpha(2, 2), f:getAlpha(3, 2), f:getScale(1, 1), f:getColor(3, 2) end)()",
			"0.5\t0.25\t1\t3\t2\n"},
		{"(function() f:setAlpha(1, 1, 0.75) f:setScale(1, 1, 0) f:setColor(4, 1, 3) return f:getAlpha(1, 1), f:getScale(1, 1) end)()",
			"0.75\t0\n"},
		{"(function() f:fillAlpha(0.5) f:fillColor(3) f:fillScale(2) return f:getAlpha(3, 2), f:getColor(1, 1), f:getScale(2, 2) end)()",
			"0.5\t3\t2\n"},
		// a new size resets every cell and the palette
		{"(function() f:setSize(3, 2) return f:getColor(1, 1), f:getScale(1, 1), f:getAlpha(1, 1) end)()", "0\t1\t1\n"},
		{"f:getPalette(2)", "1\t1\t1\t1\n"},
	};
	for (const auto& c : cases) EXPECT_EQ(Print(c.first), c.second) << c.first;
	KIVOGridFancy* fancy = GlobalObject<KIVOGridFancy>("f");
	ASSERT_NE(fancy, nullptr);
	EXPECT_EQ(fancy->GetPaletteSize(), 1u);
}

// -1 landed on entry (2^32 - 1) mod size; other negative indices asked for
// about 2^32 entries.
TEST_F(GridFancyTest, ANegativePaletteIndexChangesNothing) {
	// Setting entry 2 grows the palette to three entries, 0 to 2, so a write that wrapped round or
	// resized it would show below.
	ASSERT_EQ(mContext.Run("f = KIVOGridFancy.new() f:setPalette(2, 0, 0, 1)"), 0);
	KIVOGridFancy* fancy = GlobalObject<KIVOGridFancy>("f");
	ASSERT_NE(fancy, nullptr);
	for (const char* script : {"f:setPalette(-1, 1, 0, 0)", "f:setPalette(-2, 1, 0, 0)", "f:setPalette(-2^31, 1, 0, 0)"}) {
		ASSERT_EQ(mContext.Run(script), 0);
		EXPECT_EQ(fancy->GetPaletteSize(), 3u) << script;
		EXPECT_EQ(Print("f:getPalette(0)"), "1\t1\t1\t1\n") << script;
		EXPECT_EQ(Print("f:getPalette(2)"), "0\t0\t1\t1\n") << script;
	}
	// natively the last index would need 2^32 entries
	fancy->SetPaletteColor(0xFFFFFFFF, QXColorVec(1, 0, 0, 1));
	EXPECT_EQ(fancy->GetPaletteSize(), 3u);
}

TEST_F(GridFancyTest, EachTileIsTintedAndSizedByItsCellAndThePenComesBack) {
	PenDeck* deck = NewDeck();
	ASSERT_EQ(mContext.Run("f = KIVOGridFancy.new() f:setSize(3, 1, 10, 20) f:fill(1)\n"
						   "f:setPalette(2, 1, 0, 0, 0.5) f:setColor(1, 1, 2) f:setAlpha(1, 1, 0.5)\n"
						   "f:setAlpha(2, 1, 0.5) f:setScale(2, 1, 2) f:setColor(3, 1, 7)"),
		0);
	KIVOGridFancy* fancy = GlobalObject<KIVOGridFancy>("f");
	ASSERT_NE(fancy, nullptr);
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	device->SetPenColorVec(QXColorVec(1, 1, 1, 1));
	// The pen becomes palette colour times cell alpha: the first cell has 0.5 from palette entry 2
	// and 0.5 of its own, which makes 0.25. Colour 7 lies past the three palette entries.
	fancy->Draw(*deck, nullptr, KIVOCellCoord(0, 0), KIVOCellCoord(2, 0));
	// palette 2 with alpha 0.5; white with 0.5; a colour past the palette is white
	EXPECT_THAT(deck->mPens, ElementsAre(ElementsAre(1, 0, 0, 0.25f), ElementsAre(1, 1, 1, 0.5f), ElementsAre(1, 1, 1, 1)));
	ASSERT_EQ(deck->mDrawn.size(), 3u);
	// The second cell spans x 10 .. 20 and y 0 .. 20, so its centre is (15, 10). Its scale of 2
	// doubles the 10 x 20 cell size about that centre and leaves z at 1.
	EXPECT_EQ((std::vector<float> {deck->mDrawn[1].mXOff, deck->mDrawn[1].mYOff, deck->mDrawn[1].mXScale,
				  deck->mDrawn[1].mYScale, deck->mDrawn[1].mZScale}),
		(std::vector<float> {15, 10, 20, 40, 1}));
	EXPECT_EQ(deck->mDrawn[0].mXScale, 10);

	// the pen multiplies, and is what it was afterwards
	device->SetPenColorVec(QXColorVec(0.5f, 1, 1, 0.5f));
	deck->mPens.clear();
	fancy->Draw(*deck, nullptr, KIVOCellCoord(0, 0), KIVOCellCoord(0, 0));
	// The pen set above times the first cell's (1, 0, 0, 0.25) gives 0.5 red and 0.5 * 0.25 =
	// 0.125 alpha.
	EXPECT_THAT(deck->mPens, ElementsAre(ElementsAre(0.5f, 0, 0, 0.125f)));
	const QXColorVec& pen = device->GetPenColor();
	EXPECT_EQ((std::vector<float> {pen.r, pen.g, pen.b, pen.a}), (std::vector<float> {0.5f, 1, 1, 0.5f}));
}

// A loaded fancy grid kept empty colour arrays: alpha 0, scale 0, invisible.
TEST_F(GridFancyTest, ALoadedFancyGridKeepsItsTilesAndDrawsAsAfterASizeChange) {
	PenDeck* deck = NewDeck();
	// The serialized text is a Lua chunk, and running it builds the copy. Red and half alpha are
	// set on the source so that the copy's defaults can't be mistaken for carried values.
	ASSERT_EQ(mContext.Run("f = KIVOGridFancy.new() f:setSize(2, 1, 4, 4) f:setRow(1, 3, 0x20000002)\n"
						   "f:setPalette(1, 1, 0, 0) f:fillColor(1) f:fillAlpha(0.5)\n"
						   "copy = loadstring(KIVOSerializer.serializeToString(f))()"),
		0);
	KIVOGridFancy* copy = GlobalObject<KIVOGridFancy>("copy");
	ASSERT_NE(copy, nullptr);
	// 536870914 is 0x20000002, so the flip bit of the second tile survives along with its number.
	EXPECT_EQ(Print("copy:getTile(1, 1), copy:getTile(2, 1), copy:getAlpha(2, 1), copy:getScale(2, 1), copy:getColor(2, 1)"),
		"3\t536870914\t1\t1\t0\n");
	EXPECT_EQ(copy->GetPaletteSize(), 1u);
	KIVOGfxDevice::Get()->SetPenColorVec(QXColorVec(1, 1, 1, 1));
	copy->Draw(*deck, nullptr, KIVOCellCoord(0, 0), KIVOCellCoord(1, 0));
	// Both pens are plain white, since the copy has neither the source's palette nor its alpha.
	EXPECT_THAT(deck->mPens, ElementsAre(ElementsAre(1, 1, 1, 1), ElementsAre(1, 1, 1, 1)));
	ASSERT_EQ(deck->mDrawn.size(), 2u);
	// The 4-unit cell width turns negative through the tile's X flip, while the height keeps its
	// sign.
	EXPECT_EQ(deck->mDrawn[1].mXScale, -4);
	EXPECT_EQ(deck->mDrawn[1].mYScale, 4);
}
