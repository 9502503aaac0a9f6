#include "kivo-sim/anim/KIVOAnimCurve.h"
#include "kivo-sim/AllocationCounter.h"
#include "kivo-sim/text/KIVOTextDesigner.h"
#include "kivo-sim/text/TextLayoutFixtures.h"

#include <gmock/gmock.h>

#include <cmath>

using ::testing::ElementsAre;
using ::testing::FloatEq;

namespace {

// Lines as (top, bottom, sprite count) in layout space of a frame at the origin.
std::vector<std::vector<float>> Lines(KIVOTextLayout& layout) {
	std::vector<std::vector<float>> lines;
	auto& stack = layout.GetLines();
	for (uint32_t i = 0; i < stack.GetTop(); ++i) {
		lines.push_back({stack[i].mRect.yMin, stack[i].mRect.yMax, static_cast<float>(stack[i].mSize)});
	}
	return lines;
}

using KIVOTextDesignerTest = TextLayoutTest;

} // namespace

TEST_F(KIVOTextDesignerTest, OneLineOfTenGlyphsEndsAtTheRightEdgeOfItsLastGlyph) {
	Layout("Hello world");
	EXPECT_FALSE(mLayout->mMore);
	// The string has 11 bytes, but the space at byte 5 moves the pen without leaving a sprite, so
	// index 5 is absent from the list below.
	ASSERT_EQ(mLayout->GetSprites().GetTop(), 10u);
	EXPECT_THAT(SpriteIndices(), ElementsAre(0, 1, 2, 3, 4, 6, 7, 8, 9, 10));
	ASSERT_EQ(mLayout->GetLines().GetTop(), 1u);
	const KIVOTextLine& line = mLayout->GetLines()[0];
	EXPECT_EQ(line.mRect.xMin, 0);
	EXPECT_EQ(line.mRect.xMax, 65); // 'd' at pen 60, 5 wide
	// sprites sit on the baseline: the line top plus the ascent
	EXPECT_EQ(mLayout->GetSprites()[0].mY, 10);

	mLayout->mHAlign = KIVOTextLayout::CENTER_JUSTIFY;
	// A width of 100 puts the centre at 50, and the 65 wide line reaches 32.5 to either side of
	// it.
	mLayout->mFrame.Init(0, 0, 100, 100);
	Layout("Hello world");
	EXPECT_EQ(mLayout->GetLines()[0].mRect.xMin, 18); // floor(50 - 32.5 + 0.5)
	EXPECT_EQ(mLayout->GetSprites()[0].mX, 18);
}

TEST_F(KIVOTextDesignerTest, WordsMoveWholeToTheNextLineAndCharactersBreakAtTheOverrun) {
	// "world" would start at pen 36 and its 'r' would end at 53, past 50, so the whole word starts
	// again at 0 on the second line.
	mLayout->mFrame.Init(0, 0, 50, 1000);
	Layout("Hello world");
	EXPECT_THAT(SpriteX(), ElementsAre(0, 6, 12, 18, 24, 0, 6, 12, 18, 24));
	EXPECT_THAT(Lines(*mLayout), ElementsAre(ElementsAre(0, 12, 5), ElementsAre(12, 24, 5)));

	mLayout->mWordBreak = KIVOTextLayout::WORD_BREAK_CHAR;
	Layout("Hello world");
	// 'r' (pen 48) is the first glyph past 50
	EXPECT_THAT(SpriteX(), ElementsAre(0, 6, 12, 18, 24, 36, 42, 0, 6, 12));
}

TEST_F(KIVOTextDesignerTest, NewlinesMakeLinesAsHighAsTheGlyphSetAndTrailingOnesEmptyLines) {
	mLayout->mLineSpacing = 1;
	Layout("a\n\nb");
	// The spacing goes between lines, 12 + 1 = 13 and 25 + 1 = 26. The middle line has no sprite
	// but gets its height from the newline that ends it.
	EXPECT_THAT(Lines(*mLayout), ElementsAre(ElementsAre(0, 12, 1), ElementsAre(13, 25, 0), ElementsAre(26, 38, 1)));
	Layout("a\n");
	// Nothing follows the last newline, so the line it opens has neither sprites nor height.
	EXPECT_THAT(Lines(*mLayout), ElementsAre(ElementsAre(0, 12, 1), ElementsAre(13, 13, 0)));
	// tab and carriage return neither place nor move
	Layout("a\t\rb");
	EXPECT_THAT(SpriteX(), ElementsAre(0, 6));
}

TEST_F(KIVOTextDesignerTest, LineTopsLieOnWholeUnits) {
	// A 12 high line becomes 15.6 high at this scale, so tops that were merely added up would fall
	// between whole units.
	mLayout->mGlyphScale = 1.3f;
	mLayout->mLineSpacing = 0.3f;
	Layout("a\nb\nc");
	auto lines = Lines(*mLayout);
	ASSERT_EQ(lines.size(), 3u);
	for (const auto& line : lines) EXPECT_EQ(line[0], std::floor(line[0])) << line[0];
	EXPECT_EQ(lines[1][0], 16); // floor(15.6 + 0.3 + 0.5)
}

TEST_F(KIVOTextDesignerTest, AFrameLowerThanTheFirstLineHoldsNothingAndMoreStaysTrue) {
	// The first line needs 12 units and the frame has 10. The next page index stays at 0 because
	// no byte was consumed.
	mLayout->mFrame.Init(0, 0, 100, 10);
	Layout("ab");
	EXPECT_EQ(mLayout->GetSprites().GetTop(), 0u);
	EXPECT_TRUE(mLayout->mMore);
	EXPECT_EQ(mLayout->mNextPageIdx, 0u);
}

TEST_F(KIVOTextDesignerTest, PagesGoForwardThenBackToTheStart) {
	// Three glyphs end at 17 and a fourth would end at 23; two lines end at 24 and a third would
	// end at 36.
	mLayout->mFrame.Init(0, 0, 20, 30); // two lines of three glyphs
	Layout("abc def ghi jk");
	EXPECT_THAT(SpriteIndices(), ElementsAre(0, 1, 2, 4, 5, 6));
	EXPECT_TRUE(mLayout->mMore);
	// Byte 8 is the 'g': the space at byte 7 is used up by the break, so the next page doesn't
	// begin with it.
	EXPECT_EQ(mLayout->mNextPageIdx, 8u);

	mLayout->NextPage(true);
	mLayout->ScheduleLayout();
	mLayout->RebuildLayout();
	EXPECT_THAT(SpriteIndices(), ElementsAre(8, 9, 10, 12, 13));
	EXPECT_FALSE(mLayout->mMore);

	mLayout->NextPage(false);
	// Going back leaves the reveal count at 0 even before the page is built again.
	EXPECT_EQ(mLayout->mReveal, 0u);
	mLayout->ScheduleLayout();
	mLayout->RebuildLayout();
	EXPECT_THAT(SpriteIndices(), ElementsAre(0, 1, 2, 4, 5, 6));
}

TEST_F(KIVOTextDesignerTest, CurvesBendLinesInTurn) {
	ASSERT_EQ(mContext.Run("a = KIVOAnimCurve.new() a:reserveKeys(1) a:setKey(1, 0, 5)\n"
						   "b = KIVOAnimCurve.new() b:reserveKeys(1) b:setKey(1, 0, 10)"),
		0);
	mLayout->ReserveCurves(2);
	mLayout->SetCurve(0, GlobalObject<KIVOAnimCurve>("a"));
	mLayout->SetCurve(1, GlobalObject<KIVOAnimCurve>("b"));
	mLayout->SetCurve(2, GlobalObject<KIVOAnimCurve>("b")); // outside: ignored
	Layout("a\nb\nc");
	std::vector<float> ys;
	for (uint32_t i = 0; i < 3; ++i) ys.push_back(mLayout->GetSprites()[i].mY);
	// The plain baselines are 10, 22 and 34. Two slots serve three lines, so the third line takes
	// slot 0 again and moves by 5.
	EXPECT_THAT(ys, ElementsAre(10 + 5, 22 + 10, 34 + 5));

	// a slot without a curve leaves its lines straight
	mLayout->ReserveCurves(2);
	// Reserving again has emptied both slots, so 'b' returns to its plain baseline, 12 + 10.
	Layout("a\nb");
	EXPECT_EQ(mLayout->GetSprites()[1].mY, 22);
}

TEST_F(KIVOTextDesignerTest, ReservingTooManyCurvesIsRefused) {
	mLayout->ReserveCurves(3);
	const std::string log = CapturedOutput([&] { EXPECT_FALSE(mLayout->ReserveCurves(KIVOTextLayout::MAX_CURVES + 1)); });
	EXPECT_NE(log.find("cannot reserve"), std::string::npos) << log;
	// A refused request doesn't keep the three slots reserved before it.
	EXPECT_EQ(mLayout->GetCurveCount(), 0u);
	EXPECT_TRUE(mLayout->ReserveCurves(0));
}

TEST_F(KIVOTextDesignerTest, KerningShiftsTheSecondGlyphOfAPair) {
	mReader->mKerning[{'A', 'V'}] = -2;
	Layout("AVA");
	// 'V' moves from 6 to 4 and the last 'A' follows at 4 + 6 = 10. The pair 'V', 'A' has no
	// entry, so nothing more is taken off.
	EXPECT_THAT(SpriteX(), ElementsAre(0, 4, 10));
}

TEST_F(KIVOTextDesignerTest, Utf8IsReadAsTheDecoderReadsItInByteIndices) {
	Layout("x\xC3\xA9y");
	// The two bytes of the second character give one sprite at the index of its lead byte, so 'y'
	// is at 3.
	EXPECT_THAT(SpriteIndices(), ElementsAre(0, 1, 3));
	EXPECT_EQ(mLayout->GetSprites()[1].mGlyph->mCode, 0xE9u);
	// a lead byte before an ASCII letter stands alone
	Layout("\xC3" "A");
	ASSERT_THAT(SpriteIndices(), ElementsAre(0, 1));
	EXPECT_EQ(mLayout->GetSprites()[0].mGlyph->mCode, 0xC3u);
	// a sequence decoding to 0 ends the text
	Layout("ab\xC0\x80" "cd");
	// The zero ends the text for paging too: "cd" is not left over for a further page.
	EXPECT_THAT(SpriteIndices(), ElementsAre(0, 1));
	EXPECT_FALSE(mLayout->mMore);
}

TEST_F(KIVOTextDesignerTest, StylesWithoutAFontOrAGlyphSetLayOutNothingWithWidth) {
	// Three ways to have no glyph set: no font at all, a font whose file can't be loaded, and a
	// font without a cache.
	ASSERT_EQ(mContext.Run("bare = KIVOTextStyle.new()\n"
						   "broken = KIVOFont.new() broken:setReader(KIVOFreeTypeFontReader.new())\n"
						   "broken:setCache(KIVOGlyphCache.new()) broken:load('/nonexistent.ttf')\n"
						   "unopenable = KIVOTextStyle.new() unopenable:setFont(broken) unopenable:setSize(12)\n"
						   "nocache = KIVOFont.new() nocache:setReader(reader)\n"
						   "noset = KIVOTextStyle.new() noset:setFont(nocache)"),
		0);
	for (const char* name : {"bare", "unopenable", "noset"}) {
		mLayout->SetStyle("x", GlobalObject<KIVOTextStyle>(name));
		Layout("a<x>b\nc</>d");
		// an unmeasured glyph may stand as a sprite, but without width
		auto& sprites = mLayout->GetSprites();
		for (uint32_t i = 0; i < sprites.GetTop(); ++i) {
			// Bytes 0 and 10 are 'a' and 'd', outside the tag and so in the working default style.
			// What lies between them uses the style under test.
			if (sprites[i].mIdx != 0 && sprites[i].mIdx != 10) {
				EXPECT_EQ(sprites[i].mGlyph->mWidth, 0) << name;
			}
		}
		QXMetaRect<float> rect;
		EXPECT_FALSE(mLayout->GetStringBounds(3, 8, rect)) << name;
		mLayout->SetStyle("", GlobalObject<KIVOTextStyle>(name));
		Layout("abc");
		EXPECT_FALSE(mLayout->GetStringBounds(0, 3, rect)) << name;
		// The rounds share one layout, and the next one needs a measured default style for its 'a'
		// and 'd'.
		mLayout->SetStyle("", mStyle);
	}
}

TEST_F(KIVOTextDesignerTest, StringBoundsSpanTheGlyphsFromPenToEdgeAndBaselineToSetHeight) {
	Layout("abc");
	QXMetaRect<float> rect;
	ASSERT_TRUE(mLayout->GetStringBounds(0, 1, rect));
	// The box ends at the glyph's width, 5, not at its advance, 6. Its height runs from the
	// baseline at 10 to 10 + 12.
	EXPECT_THAT((std::vector<float> {rect.xMin, rect.yMin, rect.xMax, rect.yMax}), ElementsAre(0, 10, 5, 22));
	ASSERT_TRUE(mLayout->GetStringBounds(1, 0xFFFFFFFF, rect));
	EXPECT_THAT((std::vector<float> {rect.xMin, rect.xMax}), ElementsAre(6, 17));
	EXPECT_FALSE(mLayout->GetStringBounds(1, 1, rect));
	EXPECT_FALSE(mLayout->GetStringBounds(3, 9, rect));
}

TEST_F(KIVOTextDesignerTest, GlyphsLaidOutInAFontAStyleDroppedStayWholeUntilTheNextLayout) {
	Layout("abc");
	// Both the style and the globals let go of the old font, which leaves the laid out sprites as
	// its users. Lua frees finalized objects in a later cycle, hence the two collections.
	ASSERT_EQ(mContext.Run("other = KIVOFont.new() other:setReader(reader) other:setCache(KIVOGlyphCache.new())\n"
						   "style:setFont(other) font = nil cache = nil collectgarbage() collectgarbage()"),
		0);
	// the box has not laid out again: its sprites still hold the old font's glyphs
	QXMetaRect<float> rect;
	ASSERT_TRUE(mLayout->GetStringBounds(0, 3, rect));
	EXPECT_EQ(rect.xMax, 17);
	EXPECT_TRUE(mLayout->CheckStyles());
	mLayout->RefreshGlyphs();
	mLayout->ScheduleLayout();
	mLayout->RebuildLayout();
	EXPECT_EQ(mLayout->GetSprites()[0].mFont, GlobalObject<KIVOFont>("other"));
	ASSERT_EQ(mContext.Run("collectgarbage() collectgarbage()"), 0);
	ASSERT_TRUE(mLayout->GetStringBounds(0, 3, rect));
}

TEST_F(KIVOTextDesignerTest, ARangeBetweenTwoSpritesHasNoBounds) {
	Layout("a  d");
	QXMetaRect<float> rect;
	// The sprites start at bytes 0 and 3. The range covers the two spaces and stops before byte 3,
	// as its top is exclusive.
	EXPECT_FALSE(mLayout->GetStringBounds(1, 3, rect));
	uint32_t first, count;
	mLayout->FindSpriteSpan(1, 3, first, count);
	EXPECT_EQ(count, 0u);
}

TEST_F(KIVOTextDesignerTest, ALongPageGrowsItsStorageByDoublingNotByChunks) {
	AllocationCounter counter;
	if (!counter.IsInstalled()) GTEST_SKIP() << "allocations are counted through the sanitizer's hooks";
	// 10,000 lines of a glyph, each in a span of its own
	std::string text;
	for (int i = 0; i < 10000; ++i) text += "<b>a</>\n";
	mLayout->mFrame.Init(0, 0, 1000, 1e7f);
	// The text is set before counting starts, so that copying it doesn't add to the layout's
	// allocations.
	mLayout->SetText(text.c_str());
	counter.Start();
	mLayout->RebuildLayout();
	const size_t allocations = counter.Stop();
	// Each 'a' and each newline is a span of its own, two per unit. The last newline opens one
	// more empty line, hence 10001 lines below.
	ASSERT_EQ(mLayout->GetStyleSpans().GetTop(), 20000u);
	ASSERT_EQ(mLayout->GetSprites().GetTop(), 10000u);
	ASSERT_EQ(mLayout->GetLines().GetTop(), 10001u);
	// a few dozen blocks, not one per chunk of 8 lines or 64 spans or sprites
	EXPECT_LT(allocations, 200u);
}
