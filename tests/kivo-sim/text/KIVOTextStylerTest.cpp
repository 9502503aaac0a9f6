#include "kivo-sim/text/KIVOTextStyler.h"
#include "kivo-sim/text/TextLayoutFixtures.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

class KIVOTextStylerTest : public TextLayoutTest {
protected:
	void SetUp() override {
		TextLayoutTest::SetUp();
		ASSERT_EQ(mContext.Run("bold = KIVOTextStyle.new() bold:setFont(font) bold:setSize(20)"), 0);
		mBold = GlobalObject<KIVOTextStyle>("bold");
		mLayout->SetStyle("b", mBold);
	}

	// Spans as (base, top, 'd' default | 'b' bold | 'a' anonymous).
	std::vector<std::string> Spans(const std::string& text) {
		mLayout->SetText(text.c_str());
		KIVOTextStyler styler;
		styler.ApplyStyles(*mLayout);
		std::vector<std::string> spans;
		auto& stack = mLayout->GetStyleSpans();
		for (uint32_t i = 0; i < stack.GetTop(); ++i) {
			const char kind = stack[i].mStyle == mStyle ? 'd' : (stack[i].mStyle == mBold ? 'b' : 'a');
			spans.push_back(std::to_string(stack[i].mBase) + "," + std::to_string(stack[i].mTop) + kind);
		}
		return spans;
	}

	KIVOTextStyle* mBold = nullptr;
};

} // namespace

TEST_F(KIVOTextStylerTest, MarkupSplitsTheStringIntoSpansOutsideItsTags) {
	const struct {
		const char* text;
		std::vector<std::string> spans;
	} cases[] = {
		{"Hello", {"0,5d"}},
		{"a<b>c</>d", {"0,1d", "4,5b", "8,9d"}},
		{"a<<b", {"0,1d", "2,4d"}},
		{"a<<<b>c", {"0,1d", "2,3d", "6,7b"}},
		{"x<", {"0,2d"}},
		{"x<c:", {"0,4d"}},
		{"<c:123456789>t", {"0,14d"}},
		{"<c:12x>", {"0,7d"}},
		{"<a b>", {"0,5d"}},
		// ' b' and 'c' are names: unknown ones fall back to the default style
		{"< b>t", {"4,5d"}},
		{"<c>t", {"3,4d"}},
		{"<unknown>t", {"9,10d"}},
		{"</></></>t", {"9,10d"}},
		{"<>t<b>u</anything>v", {"2,3d", "6,7b", "18,19d"}},
		{"<b></>", {}},
		{"<b><c:f00>r</>b</>d", {"10,11a", "14,15b", "18,19d"}},
		{"", {}},
		// a sequence decoding to 0 ends the text
		{"ab\xC0\x80" "cd", {"0,2d"}},
		{"x\xC3\xA9", {"0,3d"}},
	};
	for (const auto& c : cases) EXPECT_THAT(Spans(c.text), ElementsAreArray(c.spans)) << c.text;
}

TEST_F(KIVOTextStylerTest, ColourTagsPackZeroToEightDigits) {
	const struct {
		const char* digits;
		uint32_t color;
	} cases[] = {
		{"", 0xFFFFFFFF},
		{"f", 0xFFFFFFFF},
		{"80", 0xFF808080},
		{"f00", 0xFF0000FF},
		{"f008", 0x880000FF},
		{"12345", 0xFFFFFFFF},
		{"ff8000", 0xFF0080FF},
		{"ff80008", 0x800080FF},
		{"ff800080", 0x800080FF},
		{"A1b2C3", 0xFFC3B2A1},
	};
	for (const auto& c : cases) {
		const std::string text = std::string("<c:") + c.digits + ">x";
		ASSERT_THAT(Spans(text), ElementsAre(std::to_string(text.size() - 1) + "," + std::to_string(text.size()) + "a"))
			<< text;
		const KIVOTextStyle* style = mLayout->GetStyleSpans()[0].mStyle;
		EXPECT_EQ(style->mColor, c.color) << text;
		// the colour style copies font and size of the style it was pushed over
		EXPECT_EQ(style->mFont, mFont);
		EXPECT_EQ(style->mSize, 10);
	}
}

TEST_F(KIVOTextStylerTest, ColourStylesCopyTheCurrentStyleButNotItsScaleAndGoWithTheSpans) {
	mBold->mScale = 2;
	ASSERT_THAT(Spans("<b><c:f00>x"), ElementsAre("10,11a"));
	KIVOTextStyle* anonymous = mLayout->GetStyleSpans()[0].mStyle;
	EXPECT_EQ(anonymous->mSize, 20);
	EXPECT_EQ(anonymous->mScale, 1);
	ASSERT_EQ(mContext.Run("collectgarbage() collectgarbage()"), 0);
	// pinned by the box while the spans stand
	EXPECT_EQ(anonymous->mColor, 0xFF0000FFu);
	mLayout->ResetStyleSpans();
	EXPECT_EQ(mLayout->GetStyleSpans().GetTop(), 0u);
}

TEST_F(KIVOTextStylerTest, EveryCharacterOutsideTagsIsAffirmedAndRenderedInOnePassPerFont) {
	Spans("a\t<b>b c</>\xC3\xA9\n");
	KIVOGlyphSet* small = mFont->FindGlyphSet(10);
	KIVOGlyphSet* large = mFont->FindGlyphSet(20);
	ASSERT_TRUE(small && large);
	EXPECT_EQ(small->mPending, nullptr);
	EXPECT_EQ(large->mPending, nullptr);
	std::vector<uint32_t> smallCodes, largeCodes;
	for (auto& entry : small->mGlyphMap) smallCodes.push_back(entry.first);
	for (auto& entry : large->mGlyphMap) largeCodes.push_back(entry.first);
	EXPECT_THAT(smallCodes, ElementsAre('\t', '\n', 'a', 0xE9u));
	EXPECT_THAT(largeCodes, ElementsAre(' ', 'b', 'c'));
	EXPECT_THAT(mReader->mCalls, ElementsAre("open", "size 10", "size 20", "close"));
}

TEST_F(KIVOTextStylerTest, WithoutADefaultStyleThereAreNoSpans) {
	mLayout->SetStyle("", nullptr);
	EXPECT_TRUE(Spans("a<b>b").empty());
}

TEST_F(KIVOTextStylerTest, AStyleWithoutAFontStylesWithoutFailing) {
	ASSERT_EQ(mContext.Run("bold:setFont(nil)"), 0);
	EXPECT_THAT(Spans("a<b>b"), ElementsAre("0,1d", "4,5b"));
}

TEST_F(KIVOTextStylerTest, UnclosedTagsAreTextAndEachByteIsReadAFewTimesAtMost) {
	// every '<' opens a name that runs to the end of the string without a
	// '>'; "<cb" is read again from its '<' as a name
	for (const std::string unit : {"<b", "</b", "<cb"}) {
		std::string text;
		for (int i = 0; i < 100000; ++i) text += unit;
		const std::string whole = "0," + std::to_string(text.size()) + "d";
		EXPECT_THAT(Spans(text), ElementsAre(whole)) << unit;
		// a space ends every name early: the tags still fail, and the
		// '>' after it is text
		EXPECT_THAT(Spans(text + " >"), ElementsAre("0," + std::to_string(text.size() + 2) + "d")) << unit;
	}
	// a tag that closes after failed names before it still reads as one
	EXPECT_THAT(Spans("<b <b>x"), ElementsAre("0,3d", "6,7b"));
	EXPECT_THAT(Spans("<b\t</>x"), ElementsAre("0,3d", "6,7d"));
}

// Each colour tag makes a style linked to the box; making and releasing
// 100,000 of them, oldest first, must not walk the box's links per style.
TEST_F(KIVOTextStylerTest, AHundredThousandColourTagsAreStyledAndReplaced) {
	const uint32_t tags = 100000;
	std::string text;
	for (uint32_t i = 0; i < tags; ++i) text += "<c:f00>x";
	for (int round = 0; round < 2; ++round) {
		const std::vector<std::string> spans = Spans(text);
		ASSERT_EQ(spans.size(), tags);
		EXPECT_EQ(spans.back(), std::to_string(text.size() - 1) + "," + std::to_string(text.size()) + "a");
	}
	// the named styles keep their links
	mLayout->ResetStyleSpans();
	EXPECT_NE(mOwner->FindNodeLink(*mStyle), nullptr);
	EXPECT_NE(mOwner->FindNodeLink(*mBold), nullptr);
}
