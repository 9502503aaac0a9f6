/*
 * Checks text styles as scripts use them: values read back, the methods on offer, how long a font
 * is held, and which changes reach the layout. The scripts run against the fixture's globals, and
 * the layout has "style" as its default.
 */
#include "kivo-sim/text/TextLayoutFixtures.h"

#include <gmock/gmock.h>

using KIVOTextStyleTest = TextLayoutTest;

TEST_F(KIVOTextStyleTest, ScriptsReadBackWhatTheySet) {
	// A second argument to setSize is a resolution over 72: 12 at 144 gives 24, and 10 at 96 gives
	// 13.333333. Alpha is kept in a byte, so 0.5 comes back as 127 / 255. Without a font, getFont
	// prints an empty line.
	EXPECT_EQ(mContext.RunCaptured("local s = KIVOTextStyle.new()\n"
								   "print(s:getSize(), s:getScale(), s:getColor()) print(s:getFont())\n"
								   "s:setSize(12) print(s:getSize()) s:setSize(12, 144) print(s:getSize())\n"
								   "s:setSize(10, 96) print(string.format('%.6f', s:getSize()))\n"
								   "s:setColor(1, 0, 0) print(s:getColor()) s:setColor(0, 1, 0, 0.5) print(s:getColor())\n"
								   "s:setScale(2) print(s:getScale()) s:setScale() print(s:getScale())\n"
								   "s:setFont(font) print(s:getFont() == font) s:setFont(nil) print(s:getFont())\n"),
		"0\t1\t1\t1\t1\t1\n\n12\n24\n13.333333\n1\t0\t0\t1\n0\t1\t0\t0.49803921580315\n2\n1\ntrue\n\n");
	EXPECT_EQ(mStyle->mColor, 0xFFFFFFFFu);
}

TEST_F(KIVOTextStyleTest, TheClassShowsOnlyItsEightMethods) {
	// The loop prints just the names it misses, so a lone line of nils means that all eight are
	// there.
	EXPECT_EQ(mContext.RunCaptured("for _, name in ipairs { 'getColor', 'getFont', 'getScale', 'getSize', 'setColor',\n"
								   "    'setFont', 'setScale', 'setSize' } do\n"
								   "  if type(style[name]) ~= 'function' then print('missing', name) end\n"
								   "end\n"
								   "print(KIVOTextStyle.EVENT_UPDATE, style.setListener, style.scheduleUpdate, style.setAttr)"),
		"nil\tnil\tnil\tnil\n");
	// the signature checks refuse these
	CapturedOutput([&] { ASSERT_EQ(mContext.Run("style:setColor(0, 0) style:setSize()"), 0); });
	// The refused calls raise no script error and leave the old values in place.
	EXPECT_EQ(mStyle->mColor, 0xFFFFFFFFu);
	EXPECT_EQ(mStyle->GetSize(), 10);
}

TEST_F(KIVOTextStyleTest, AFontIsPinnedOnceAndLetGoWhenDropped) {
	ASSERT_EQ(mContext.Run("s = KIVOTextStyle.new() s:setFont(font) s:setFont(font) weak = setmetatable({ font }, { __mode = 'v' }) font = nil\n"
						   "collectgarbage() collectgarbage()"),
		0);
	// the layout remembers the default style's font: let it go first
	mLayout->ReleaseAll();
	mLayout.reset();
	// The font was set twice on "s", yet one setFont(nil) there is enough. The weak table watches
	// the font without keeping it alive.
	EXPECT_EQ(mContext.RunCaptured("print(weak[1] ~= nil) s:setFont(nil) style:setFont(nil) collectgarbage() collectgarbage() print(weak[1])"),
		"true\nnil\n");
}

TEST_F(KIVOTextStyleTest, AFontOrSizeChangeUpdatesTheNodesLinkedToTheStyle) {
	// The step lets the owner settle, so that a later change of state would show.
	mContext.Step(0.1);
	ASSERT_EQ(mOwner->GetState(), KIVONode::STATE_IDLE);
	ASSERT_EQ(mContext.Run("style:setColor(1, 0, 0) style:setScale(3)"), 0);
	EXPECT_EQ(mOwner->GetState(), KIVONode::STATE_IDLE);
	ASSERT_EQ(mContext.Run("style:setSize(14)"), 0);
	EXPECT_EQ(mStyle->GetSize(), 14);
	// The first call reports the new size and remembers it, so the second finds nothing changed.
	EXPECT_TRUE(mLayout->CheckStyles());
	EXPECT_FALSE(mLayout->CheckStyles());
}
