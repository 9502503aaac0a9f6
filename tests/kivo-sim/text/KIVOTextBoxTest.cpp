/*
 * Drives a KIVOTextBox through Lua scripts and checks both what scripts read back and the sprites,
 * reveal count and flags the box holds in C++. The fixture gives every test a fresh context with a
 * styled box in a wide frame. Setting a string makes no sprites by itself; they come with the next
 * simulation step or with a call for string bounds, so a test has to do one of the two before it
 * reads sprites. Later tests rely on the same fixture metrics: the first baseline lies at y 10 and
 * the second glyph of 'ab' at x 6.
 */
#include "kivo-sim/text/KIVOTextBox.h"
#include "kivo-sim/text/TextLayoutFixtures.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// A text box "box" with the fixture's "style" as its default style and a
// wide frame.
class KIVOTextBoxTest : public ::testing::Test {
protected:
	// A failed assertion here keeps the test body from running, so the tests use mBox without
	// checking it.
	void SetUp() override {
		ASSERT_EQ(mContext.Run(TextLayoutSetupScript()), 0);
		ASSERT_EQ(mContext.Run("box = KIVOTextBox.new() box:setStyle(style) box:setRect(0, 0, 1000, 1000)"), 0);
		mBox = GlobalObject<KIVOTextBox>("box");
		ASSERT_NE(mBox, nullptr);
	}

	// Values come back separated by tabs and ended by a newline. A call that returns nothing gives
	// a bare newline, while a nil would print as "nil".
	std::string Print(const std::string& expressions) { return mContext.RunCaptured("print(" + expressions + ")"); }
	uint32_t Sprites() { return mBox->GetSprites().GetTop(); }

	SimTestContext mContext;
	// The script's global "box" keeps this object alive. Once a script sets it to nil and collects
	// garbage, the pointer must not be used again.
	KIVOTextBox* mBox = nullptr;
};

} // namespace

TEST_F(KIVOTextBoxTest, ANewBoxHasNoFrameTextOrStyles) {
	EXPECT_EQ(Print("KIVOTextBox.new():getRect()"), "0\t0\t0\t0\n");
	EXPECT_EQ(mContext.RunCaptured("local b = KIVOTextBox.new()\n"
								   "print(b:getAlignment()) print(b:getGlyphScale(), b:getLineSpacing(), b:more())\n"
								   "print(b:getStyle()) print(b:getStringBounds(1, 1))"),
		"0\t0\n1\t0\tfalse\n\n\n");
	EXPECT_EQ(Print("KIVOTextBox.LEFT_JUSTIFY, KIVOTextBox.CENTER_JUSTIFY, KIVOTextBox.RIGHT_JUSTIFY,"
					"KIVOTextBox.WORD_BREAK_NONE, KIVOTextBox.WORD_BREAK_CHAR, KIVOTextBox.EVENT_STOP"),
		"0\t1\t2\t0\t1\t1\n");
	// the frame reads back ordered
	EXPECT_EQ(mContext.RunCaptured("box:setRect(10, 20, 0, 5) print(box:getRect())"), "0\t5\t10\t20\n");
}

TEST_F(KIVOTextBoxTest, TheStringIsLaidOutInTheStepAndOnDemand) {
	ASSERT_EQ(mContext.Run("box:setString('abc')"), 0);
	// A string still waiting for its layout counts as more to show, although there are no sprites
	// yet.
	EXPECT_EQ(Print("box:more()"), "true\n");
	EXPECT_EQ(Sprites(), 0u);
	mContext.Step(0.1);
	EXPECT_EQ(Sprites(), 3u);
	EXPECT_EQ(Print("box:more()"), "false\n");

	// bounds lay the box out without a step: pen x of 'a' to its right
	// edge, baseline to baseline plus the set height
	ASSERT_EQ(mContext.Run("box:setString('xabc')"), 0);
	// Glyph indices count from 1, so 2 is the 'a' behind 'x': it starts at 6 and ends at 11, and
	// 12 down from the baseline at 10 gives 22.
	EXPECT_EQ(Print("box:getStringBounds(2, 1)"), "6\t10\t11\t22\n");
	EXPECT_EQ(Print("box:getStringBounds(2, 0)"), "\n");

	ASSERT_EQ(mContext.Run("box:setString('')"), 0);
	mContext.Step(0.1);
	EXPECT_EQ(Sprites(), 0u);
	EXPECT_EQ(Print("box:more()"), "false\n");
}

TEST_F(KIVOTextBoxTest, SpoolingRevealsAtItsSpeedAndStopsWhenThePageShows) {
	// past the simulation's first update, which runs a start step of its own
	mContext.Step(1.0 / 60);
	// The listener is set before spooling starts, and spool without an argument returns the box
	// itself.
	ASSERT_EQ(mContext.Run("box:setString('abc') stopped = false\n"
						   "box:setListener(KIVOAction.EVENT_STOP, function() stopped = true end)\n"
						   "assert(box:spool() == box)"),
		0);
	EXPECT_EQ(mBox->mReveal, 0u);
	std::vector<uint32_t> reveals;
	for (int step = 1; step <= 9; ++step) {
		mContext.Step(1.0 / 60);
		reveals.push_back(mBox->mReveal);
	}
	// the first step after the start adds nothing, then 0.4 a step
	EXPECT_THAT(reveals, ElementsAre(0, 0, 0, 1, 1, 2, 2, 2, 3));
	// The sum reaches 0.4 x 8 = 3.2 in the ninth step, which shows the third and last glyph, fires
	// the stop event and ends the action.
	EXPECT_EQ(Print("stopped, box:isActive()"), "true\tfalse\n");
	EXPECT_EQ(Print("box:spool(2)"), "2\n");
}

TEST_F(KIVOTextBoxTest, StylesComeAndGoByName) {
	ASSERT_EQ(mContext.Run("title = KIVOTextStyle.new() box:setStyle('title', title)"), 0);
	EXPECT_EQ(Print("box:getStyle('title') == title, box:getStyle() == style, box:getStyle('none') == style"),
		"true\ttrue\ttrue\n");
	// The weak table does not keep the style alive, so its entry turns nil only if the box has
	// dropped its own reference too. The name then falls back to the default style.
	ASSERT_EQ(mContext.Run("box:setStyle('title', nil) weak = setmetatable({ title }, { __mode = 'v' }) title = nil\n"
						   "collectgarbage() collectgarbage()"),
		0);
	EXPECT_EQ(Print("weak[1], box:getStyle('title') == style"), "nil\ttrue\n");
	// a box without styles answers nothing and makes no entry
	EXPECT_EQ(mContext.RunCaptured("local b = KIVOTextBox.new() print(b:getStyle('x')) b:setStyle(123) print(b:getStyle())"),
		"\n\n");
}

TEST_F(KIVOTextBoxTest, ASizeChangeLaysOutAgainInTheSameStepAColourChangeDoesNot) {
	ASSERT_EQ(mContext.Run("box:setString('ab')"), 0);
	mContext.Step(0.1);
	EXPECT_EQ(mBox->GetSprites()[1].mX, 6);
	ASSERT_EQ(mContext.Run("style:setColor(1, 0, 0)"), 0);
	mContext.Step(0.1);
	EXPECT_FALSE(mBox->mNeedsLayout);
	EXPECT_EQ(mBox->GetSprites()[1].mX, 6);
	// The sprite points at its style, so the new colour reaches it without a layout. Red sits in
	// the lowest byte and alpha in the highest.
	EXPECT_EQ(mBox->GetSprites()[1].mStyle->mColor, 0xFF0000FFu);
	ASSERT_EQ(mContext.Run("reader.mAdvance = nil style:setSize(20)"), 0);
	mContext.Step(0.1);
	// One step both notices the new size and lays out again, moving the first baseline from 10 to
	// 20.
	EXPECT_EQ(mBox->GetSprites()[0].mY, 20);
}

TEST_F(KIVOTextBoxTest, HighlightRangesFromScriptsClampInsteadOfWrapping) {
	// Asking for the bounds makes the sprites first, so the flags can be read without a step. A
	// length of 2^32 from glyph 5 would wrap to 0 in 32 bits but reaches to the end, and 5 glyphs
	// from -3 cover -3 to 1, of which only glyph 1 exists.
	ASSERT_EQ(mContext.Run("box:setString('hello') box:getStringBounds(1, 5)\n"
						   "box:setHighlight(5, 2^32, 1, 0, 0) box:setHighlight(-3, 5, 0, 0, 1)"),
		0);
	std::vector<uint32_t> flags;
	for (uint32_t i = 0; i < Sprites(); ++i) flags.push_back(mBox->GetSprites()[i].mFlags);
	EXPECT_THAT(flags, ElementsAre(1, 0, 0, 0, 1));
	EXPECT_EQ(mBox->GetSprites()[4].mRGBA, 0xFF0000FFu);
	EXPECT_EQ(mBox->GetSprites()[0].mRGBA, 0xFFFF0000u);
	// clearing schedules a layout that makes fresh sprites
	ASSERT_EQ(mContext.Run("box:clearHighlights()"), 0);
	mContext.Step(0.1);
	EXPECT_EQ(mBox->GetSprites()[4].mFlags, 0u);
}

TEST_F(KIVOTextBoxTest, CurvesNeedReservedSlotsAndHugeCountsAreRefused) {
	ASSERT_EQ(mContext.Run("curve = KIVOAnimCurve.new() curve:reserveKeys(1) curve:setKey(1, 0, 5)\n"
						   "box:setCurve(1, curve) box:setString('a')"),
		0);
	mContext.Step(0.1);
	// No slot is reserved yet, so setCurve had no effect and the baseline stays at 10.
	EXPECT_EQ(mBox->GetSprites()[0].mY, 10);
	// 2^24 + 1 is refused as it stands, while 2^40 is first clamped to the largest 32-bit value,
	// as the logged count shows.
	const std::string log = mContext.RunCaptured("box:reserveCurves(2^24 + 1) box:reserveCurves(2^40)");
	EXPECT_NE(log.find("cannot reserve 16777217 curves"), std::string::npos) << log;
	EXPECT_NE(log.find("cannot reserve 4294967295 curves"), std::string::npos) << log;
	// The string and slot 0 are ignored and leave the curve in slot 1, whose value of 5 moves the
	// baseline from 10 to 15.
	ASSERT_EQ(mContext.Run("box:reserveCurves(1) box:setCurve(1, curve) box:setCurve(1, 'x') box:setCurve(0, curve)"), 0);
	mContext.Step(0.1);
	EXPECT_EQ(mBox->GetSprites()[0].mY, 15);
	// Without arguments setCurve drops the curves together with their slots.
	ASSERT_EQ(mContext.Run("box:setCurve()"), 0);
	mContext.Step(0.1);
	EXPECT_EQ(mBox->GetCurveCount(), 0u);
	EXPECT_EQ(mBox->GetSprites()[0].mY, 10);
}

TEST_F(KIVOTextBoxTest, PagesMoveOnAndWrapToTheStart) {
	// The frame has room for 'abc' alone, so the second page starts at 'd', index 4 counted from 0
	// past the space.
	ASSERT_EQ(mContext.Run("box:setRect(0, 0, 20, 15) box:setString('abc def')"), 0);
	mContext.Step(0.1);
	EXPECT_EQ(Print("box:more()"), "true\n");
	ASSERT_EQ(mContext.Run("box:nextPage(false)"), 0);
	EXPECT_EQ(mBox->mReveal, 0u);
	mContext.Step(0.1);
	EXPECT_EQ(mBox->GetSprites()[0].mIdx, 4u);
	EXPECT_EQ(Print("box:more()"), "false\n");
	// The last page is showing, so nextPage goes back to index 0. The reveal count set before the
	// step survives the layout.
	ASSERT_EQ(mContext.Run("box:nextPage() box:setReveal(2)"), 0);
	mContext.Step(0.1);
	EXPECT_EQ(mBox->GetSprites()[0].mIdx, 0u);
	EXPECT_EQ(mBox->mReveal, 2u);
	ASSERT_EQ(mContext.Run("box:revealAll()"), 0);
	EXPECT_EQ(mBox->mReveal, KIVOTextLayout::REVEAL_ALL);
}

TEST_F(KIVOTextBoxTest, MisuseFromScriptsIsRefusedQuietly) {
	// What the calls log is captured and not compared; the test asks only that no script error
	// comes out. The finalizer is run by hand, so the later calls meet a box already finalized,
	// and the collector then meets it again.
	CapturedOutput([&] {
		EXPECT_EQ(mContext.Run("box:setString('abc') box.setString(style, 'x') box:setRect(1, 2)\n"
							   "box:getStringBounds('a', 1) box:setHighlight(1) box:spool('x')\n"
							   "box:setStyle('name', 42) box:setAlignment(-5, 2^40) box:setWordBreak(0/0)\n"
							   "getmetatable(box).__gc(box) box:setString('x') print(box:getStringBounds(1, 1))\n"
							   "box = nil collectgarbage() collectgarbage()"),
			0);
	});
	// The simulation must still step with the box gone.
	mContext.Step(0.1);
}

TEST_F(KIVOTextBoxTest, ACollectedBoxLetsGoOfItsStylesAndFonts) {
	// The layout gives the box sprites that point at styles before it is dropped. Several
	// collections run because an object held by another can go only after its holder has been
	// finalized.
	ASSERT_EQ(mContext.Run("box:setString('a<c:f00>b') box:getStringBounds(1, 3)\n"
						   "weak = setmetatable({ style, font }, { __mode = 'v' })\n"
						   "box = nil style = nil font = nil collectgarbage() collectgarbage() collectgarbage()"),
		0);
	EXPECT_EQ(Print("weak[1], weak[2]"), "nil\tnil\n");
}
