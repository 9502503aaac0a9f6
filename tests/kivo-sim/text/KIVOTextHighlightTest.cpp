/*
 * Checks highlights, which are coloured byte ranges kept as a linked list on the layout. Records()
 * shows the ranges as stored, while Colors() shows what they do to the sprites of the current
 * page. A range is zero-based, excludes its top and counts the bytes of the whole string, markup
 * included. Highlights belong to the string, so a test sets them after SetText().
 */
#include "kivo-sim/text/TextLayoutFixtures.h"

#include <gmock/gmock.h>

#include <cmath>

using ::testing::ElementsAre;

namespace {

// Red sits in the lowest byte and alpha in the highest, so this is opaque red.
const uint32_t kRed = 0xFF0000FF;
const uint32_t kBlue = 0xFFFF0000;
const uint32_t kWhite = 0xFFFFFFFF;

class KIVOTextHighlightTest : public TextLayoutTest {
protected:
	// Records as "base,top" with 'r', 'b' or '?' for the colour.
	std::vector<std::string> Records() {
		std::vector<std::string> records;
		for (KIVOTextHighlight* h = mLayout->GetHighlights(); h; h = h->mNext) {
			const char color = h->mColor == kRed ? 'r' : (h->mColor == kBlue ? 'b' : '?');
			records.push_back(std::to_string(h->mBase) + "," + std::to_string(h->mTop) + color);
		}
		return records;
	}

	// The colour each sprite draws in: its own when highlighted, else its style's.
	std::vector<uint32_t> Colors() {
		std::vector<uint32_t> colors;
		auto& sprites = mLayout->GetSprites();
		for (uint32_t i = 0; i < sprites.GetTop(); ++i) {
			const KIVOTextSprite& sprite = sprites[i];
			colors.push_back((sprite.mFlags & KIVOTextLayout::SPRITE_HIGHLIGHTED) ? sprite.mRGBA : sprite.mStyle->mColor);
		}
		return colors;
	}
};

} // namespace

TEST_F(KIVOTextHighlightTest, RangesSplitMergeAndOverrideAsTheyAreSet) {
	// Each case applies its operations in order and compares the list that remains. For example,
	// blue over 3 to 5 cuts red 1 to 9 into 1 to 3 and 5 to 9, while red over 1 to 5 joins 0 to 2
	// and 4 to 6 into one range.
	const struct {
		const char* name;
		std::vector<std::vector<uint32_t>> ops; // base, top, colour (0: clear)
		std::vector<std::string> records;
	} cases[] = {
		{"split by a clear", {{0, 3, kRed}, {1, 2, 0}}, {"0,1r", "2,3r"}},
		{"same colour touching", {{0, 2, kRed}, {2, 4, kRed}}, {"0,4r"}},
		{"other colour touching", {{0, 2, kRed}, {2, 4, kBlue}}, {"0,2r", "2,4b"}},
		{"other colour inside", {{1, 9, kRed}, {3, 5, kBlue}}, {"1,3r", "3,5b", "5,9r"}},
		{"same colour over two", {{0, 2, kRed}, {4, 6, kRed}, {1, 5, kRed}}, {"0,6r"}},
		{"cover and clear all", {{2, 4, kRed}, {6, 8, kBlue}, {0, 10, 0}}, {}},
		{"empty range", {{3, 3, kRed}}, {}},
		{"overlap on the right", {{4, 8, kRed}, {0, 6, kBlue}}, {"0,6b", "6,8r"}},
	};
	for (const auto& c : cases) {
		// The cases share one layout, so each has to start from an empty list. No text is set
		// here: ranges are stored whatever the length of the string.
		mLayout->ClearHighlights();
		for (const auto& op : c.ops) {
			if (op[2]) {
				mLayout->SetHighlight(op[0], op[1], op[2]);
			} else {
				mLayout->ClearHighlight(op[0], op[1]);
			}
		}
		EXPECT_THAT(Records(), ::testing::ElementsAreArray(c.records)) << c.name;
	}
}

TEST_F(KIVOTextHighlightTest, SpritesTakeTheColourOfTheRangeTheirByteStartsIn) {
	Layout("hello");
	mLayout->SetHighlight(0, 3, kRed);
	// The highlight reaches sprites that are already laid out, and the 'l' at byte 3 stays white
	// because the top is exclusive.
	EXPECT_THAT(Colors(), ElementsAre(kRed, kRed, kRed, kWhite, kWhite));
	// clearing 'e' shows its style colour again at once
	mLayout->ClearHighlight(1, 2);
	EXPECT_THAT(Colors(), ElementsAre(kRed, kWhite, kRed, kWhite, kWhite));
	// the style's colour shows in unhighlighted glyphs without a layout
	mStyle->mColor = kBlue;
	EXPECT_THAT(Colors(), ElementsAre(kRed, kBlue, kRed, kBlue, kBlue));
}

TEST_F(KIVOTextHighlightTest, MarkupBytesCountAndHighlightsOutliveLayoutsAndPages) {
	// 'x' is byte 4 (1-based) of '<b>xy'
	mLayout->SetText("<b>xy");
	// This comes after SetText(), which would drop it, and before the rebuild, which gives the new
	// sprite its colour.
	mLayout->SetHighlight(3, 4, kRed);
	mLayout->RebuildLayout();
	EXPECT_THAT(Colors(), ElementsAre(kRed, kWhite));

	mLayout->mFrame.Init(0, 0, 20, 15); // one line of three glyphs a page
	mLayout->SetText("abc def");
	// Byte 5 is the 'e', which is on the second page. The first page therefore shows no blue, and
	// the range has to last until the page is turned.
	mLayout->SetHighlight(5, 6, kBlue);
	mLayout->RebuildLayout();
	EXPECT_THAT(Colors(), ElementsAre(kWhite, kWhite, kWhite));
	mLayout->NextPage(true);
	mLayout->ScheduleLayout();
	mLayout->RebuildLayout();
	EXPECT_THAT(Colors(), ElementsAre(kWhite, kBlue, kWhite));
	// a new string drops them
	Layout("abc");
	EXPECT_EQ(mLayout->GetHighlights(), nullptr);
}

TEST_F(KIVOTextHighlightTest, ScriptRangesClampInsteadOfWrapping) {
	const struct {
		double index, size;
		uint32_t base, top;
	} cases[] = {
		{5, 2, 4, 6},
		{5, std::pow(2.0, 32), 4, 0xFFFFFFFF},
		{0, 3, 0, 2},
		{-10, 3, 0, 0},
		{5, -2, 4, 2},
		{NAN, 3, 0, 0},
	};
	for (const auto& c : cases) {
		uint32_t base, top;
		// The script's index counts from 1, so 5 and 2 give 4 and 6. Both ends are computed before
		// clamping: index 0 with size 3 runs from -1 to 2 and keeps 0 to 2. A negative size leaves
		// the top below the base, and NAN gives an empty range at 0.
		KIVOTextLayout::ScriptRange(c.index, c.size, base, top);
		EXPECT_EQ(base, c.base) << c.index << " " << c.size;
		EXPECT_EQ(top, c.top) << c.index << " " << c.size;
	}
	Layout("hello");
	uint32_t base, top;
	KIVOTextLayout::ScriptRange(5, std::pow(2.0, 32), base, top);
	mLayout->SetHighlight(base, top, kRed);
	// A top far beyond the string colours up to its end, here just the 'o' at byte 4.
	EXPECT_THAT(Colors(), ElementsAre(kWhite, kWhite, kWhite, kWhite, kRed));
}
