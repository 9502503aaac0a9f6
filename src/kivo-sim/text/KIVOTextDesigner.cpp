/*
 * Turns a styled string into positioned sprites, one page for each Init and LayoutString. NextChar
 * walks the style spans, skipping the bytes between them, and the glyphs gather in mToken, the
 * word being built. AcceptToken merges a finished word into mLine; NewLine hands mLine to the
 * layout and carries an unfinished word down. Until the end, positions are relative to the frame's
 * corner and a sprite's y is the top of its line; AlignLines then adds the frame, the
 * justification and the ascent in one pass.
 */
#include "kivo-sim/text/KIVOTextDesigner.h"

#include "kivo-sim/anim/KIVOAnimCurve.h"
#include "kivo-sim/text/KIVOFont.h"
#include "kivo-sim/text/KIVOTextLayout.h"
#include "qx-util/streams/QXUtf8.h"

#include <cmath>

namespace {

// Where a run of the extent starts along one axis of the frame; any mode
// but centre and right (bottom) aligns to the start.
float AlignOffset(uint32_t mode, float min, float max, float frameSize, float extent, bool snap) {
	// Example: min 10, frameSize 100 and extent 33, centred, give 10 + 50 - 16.5 = 43.5, which
	// snaps to 44.
	float offset = min;
	if (mode == KIVOTextLayout::RIGHT_JUSTIFY) {
		offset = max - extent;
	} else if (mode == KIVOTextLayout::CENTER_JUSTIFY) {
		offset = min + frameSize * 0.5f - extent * 0.5f;
	}
	return snap ? std::floor(offset + 0.5f) : offset;
}

} // namespace

void KIVOTextDesigner::Run::Reset(int32_t startIdx, uint32_t start, float y) {
	mStartIdx = startIdx;
	mStart = start;
	mSize = 0;
	mAscent = 0;
	mRect.Init(0, y, 0, y);
}

KIVOTextDesigner::KIVOTextDesigner() {
	mLine.Reset(0, 0, 0);
	mToken.Reset(0, 0, 0);
	mPen.Init(0, 0);
}

// A layout without spans leaves mLayout null, and LayoutString then returns at once. The string
// pointer is borrowed from the layout, so the text must not change before LayoutString is done.
void KIVOTextDesigner::Init(KIVOTextLayout& layout) {
	mLayout = nullptr;
	if (!layout.GetStyleSpans().GetTop()) return;
	mLayout = &layout;
	mStr = layout.GetText();
	mIdx = static_cast<int32_t>(layout.mCurrentPageIdx);
	mPrevIdx = mIdx;
	mCurrentSpan = nullptr;
	mCurrentStyle = nullptr;
	mGlyphSet = nullptr;
	mSizeScale = 1.0f;
	mFrameWidth = layout.mFrame.Width();
	mFrameHeight = layout.mFrame.Height();
	mLetterSpacing = layout.mLetterSpacing;
	mLine.Reset(mIdx, 0, 0);
	mToken.Reset(mIdx, 0, 0);
	mPen.Init(0, 0);
	mPrevGlyph = nullptr;
	// Stays true when the page fills up; LayoutString lowers it on reaching the end of the string.
	layout.mMore = true;
}

uint32_t KIVOTextDesigner::NextChar() {
	QXLeanStack<KIVOTextStyleSpan, 64>& spans = mLayout->GetStyleSpans();
	bool changed = false;
	if (!mCurrentSpan) {
		mCurrentSpan = &spans[0];
		mSpanIdx = 0;
		changed = true;
	}
	// Span ends are exclusive. With spans [0, 10) and [15, 60), a page starting at byte 40 leaves
	// the first span here and settles in the second; reading on from the first span to byte 10
	// does the same, and mIdx is then raised to 15.
	if (mCurrentSpan && mIdx >= mCurrentSpan->mTop) {
		mCurrentSpan = nullptr;
		for (uint32_t i = mSpanIdx + 1; i < spans.GetTop(); ++i) {
			if (spans[i].mTop > mIdx) {
				mCurrentSpan = &spans[i];
				mSpanIdx = i;
				changed = true;
				break;
			}
		}
	}
	// Running out of spans reads as the end of the string, whatever bytes follow the last span.
	if (!mCurrentSpan) return 0;

	if (changed) {
		if (mIdx < mCurrentSpan->mBase) mIdx = mCurrentSpan->mBase;
		mCurrentStyle = mCurrentSpan->mStyle;
		KIVOFont* font = mCurrentStyle->GetFont();
		// a style without a font, or a font without a set for the size,
		// lays its characters out as glyphs the font does not have
		mGlyphSet = font ? font->FindGlyphSet(mCurrentStyle->GetSize()) : nullptr;
		// Makes up for a set of another size than the style's: size 24 on a set of 32 gives 0.75.
		const float size = mCurrentStyle->GetSize();
		mSizeScale = (mGlyphSet && size > 0) ? size / mGlyphSet->GetSize() : 1.0f;
	}
	// mPrevIdx is the byte this character starts at, while mIdx moves past it; sprites and words
	// are recorded under mPrevIdx.
	mPrevIdx = mIdx;
	return utf8_next_codepoint(mStr, &mIdx);
}

float KIVOTextDesigner::CurrentScale() const {
	return mLayout->mGlyphScale * (mCurrentStyle ? mCurrentStyle->mScale : 1.0f) * mSizeScale;
}

float KIVOTextDesigner::LineHeight(float scale) const {
	return mGlyphSet ? mGlyphSet->GetHeight() * scale : 0.0f;
}

// An empty token adds nothing, so repeated spaces leave the line as it is. The token's rect is not
// reset here: the page height test in LayoutString still reads it.
void KIVOTextDesigner::AcceptToken() {
	if (mToken.mSize) {
		if (!mLine.mSize) {
			mLine.mStartIdx = mToken.mStartIdx;
			mLine.mStart = mToken.mStart;
		}
		mLine.mRect.Grow(mToken.mRect);
		mLine.mSize += mToken.mSize;
		if (mToken.mAscent > mLine.mAscent) mLine.mAscent = mToken.mAscent;
	}
	mToken.mStartIdx = mPrevIdx;
	mToken.mStart = mLayout->GetSprites().GetTop();
	mToken.mSize = 0;
}

void KIVOTextDesigner::NewLine() {
	mLayout->AddLine(mLine.mStart, mLine.mSize, mLine.mRect, mLine.mAscent);
	// Rounds the next line's top to a whole unit: y 0, height 18.4 and spacing 2 give 20.
	mPen.y = std::floor(mPen.y + mLine.mRect.Height() + mLayout->mLineSpacing + 0.5f);

	mLine.Reset(mToken.mStartIdx, mToken.mStart, mPen.y);
	mPrevGlyph = nullptr;

	// With no word to carry, the token's rect stands for the line about to begin, so the page
	// height test can already tell that it will not fit.
	if (!mToken.mSize) {
		mPen.x = 0;
		mToken.mRect.Init(0, mPen.y, 0, mPen.y + LineHeight(CurrentScale()));
		return;
	}
	// the word being built moves whole to the start of the new line
	QXLeanStack<KIVOTextSprite, 64>& sprites = mLayout->GetSprites();
	// Shifting by the word's own left edge also drops the spaces before it from the new line. The
	// pen shifts by as much, so the next glyph still joins the word.
	const float shift = mToken.mRect.xMin;
	for (uint32_t i = 0; i < mToken.mSize; ++i) {
		KIVOTextSprite& sprite = sprites[mToken.mStart + i];
		sprite.mX -= shift;
		sprite.mY = mPen.y;
	}
	mPen.x -= shift;
	const float width = mToken.mRect.Width();
	const float height = mToken.mRect.Height();
	mToken.mRect.Init(0, mPen.y, width, mPen.y + height);
}

void KIVOTextDesigner::LayoutString() {
	if (!mLayout) return;
	QXLeanStack<KIVOTextSprite, 64>& sprites = mLayout->GetSprites();
	bool more = true;
	while (more) {
		const uint32_t c = NextChar();
		const float scale = CurrentScale();

		if (KIVOFont::IsControlChar(c)) {
			if (c == '\n') {
				AcceptToken();
				// A line without glyphs has no height; unless it is given one, a blank line would
				// take up the line spacing alone.
				if (mLine.mRect.Height() == 0) mLine.mRect.yMax += LineHeight(scale);
				NewLine();
			} else if (c == 0) {
				AcceptToken();
				NewLine();
				mLayout->mMore = false;
				more = false;
			}
		} else {
			KIVOGlyph* glyph = nullptr;
			if (mGlyphSet) {
				// only the glyphs the set holds: looking up a missing code must not add one
				auto found = mGlyphSet->mGlyphMap.find(c);
				if (found != mGlyphSet->mGlyphMap.end()) glyph = &found->second;
			}
			// A missing glyph takes no room: the pen and mPrevGlyph stay, so the next glyph is
			// kerned against the last one found.
			if (!glyph || glyph->mCode == KIVOGlyph::NO_CODE) continue;

			if (mPrevGlyph) mPen.x += mPrevGlyph->GetKerning(c).x * scale;
			mPrevGlyph = glyph;

			if (KIVOFont::IsSpaceChar(c)) {
				AcceptToken();
			} else {
				const float glyphRight = mPen.x + (glyph->mBearingX + glyph->mWidth) * scale;
				const float glyphBottom = mPen.y + LineHeight(scale);
				// The first glyph fixes the word's top, bottom and ascent; later ones only widen
				// it.
				if (!mToken.mSize) {
					mToken.mStartIdx = mPrevIdx;
					mToken.mStart = sprites.GetTop();
					mToken.mRect.Init(mPen.x, mPen.y, mPen.x, glyphBottom);
					mToken.mAscent = mGlyphSet->GetAscent() * scale;
				}
				const bool overrun = mFrameWidth < glyphRight;
				if (!(overrun && !mLine.mSize)) {
					mLayout->AddSprite(static_cast<uint32_t>(mPrevIdx), *glyph, *mCurrentStyle, mCurrentStyle->GetFont(), mPen.x,
						mPen.y, scale);
					mToken.mRect.xMax = glyphRight;
					mToken.mSize++;
				}
				if (overrun) NewLine();
				// Each glyph becomes a word of its own, so a line can break between any two.
				if (mLayout->mWordBreak == KIVOTextLayout::WORD_BREAK_CHAR) AcceptToken();
			}
			// Spaces get here too: they move the pen without adding a sprite.
			mPen.x += glyph->mAdvanceX * scale + mLetterSpacing;
		}

		if (mToken.mRect.yMax > mFrameHeight) {
			// the page is full: the partial line goes to the next page
			sprites.SetTop(mLine.mStart);
			mLayout->mNextPageIdx = static_cast<uint32_t>(
				mLine.mSize ? mLine.mStartIdx : (mToken.mSize ? mToken.mStartIdx : mIdx));
			more = false;
		}
	}
	AlignLines();
}

void KIVOTextDesigner::AlignLines() {
	const QXMetaRect<float>& frame = mLayout->mFrame;
	const bool snap = mLayout->mSnapToViewportScale;
	const float textHeight = mLine.mRect.yMax;

	const float y = AlignOffset(mLayout->mVAlign, frame.yMin, frame.yMax, mFrameHeight, textHeight, snap);

	QXLeanStack<KIVOTextLine, 8>& lines = mLayout->GetLines();
	QXLeanStack<KIVOTextSprite, 64>& sprites = mLayout->GetSprites();
	const uint32_t curveCount = mLayout->GetCurveCount();
	for (uint32_t i = 0; i < lines.GetTop(); ++i) {
		KIVOTextLine& line = lines[i];
		const float x = AlignOffset(mLayout->mHAlign, frame.xMin, frame.xMax, mFrameWidth, line.mRect.Width(), snap);
		line.mRect.Offset(x, y);

		if (!sprites.GetTop()) continue;
		KIVOAnimCurve* curve = curveCount ? mLayout->GetCurve(i % curveCount) : nullptr;
		// a line cut by a page break may list sprites the page dropped
		const uint32_t end = line.mStart + line.mSize;
		for (uint32_t j = line.mStart; j < end && j < sprites.GetTop(); ++j) {
			KIVOTextSprite& sprite = sprites[j];
			sprite.mX += x;
			// The ascent is the line's largest, so glyphs of different sizes in one line share a
			// baseline.
			sprite.mY += y + line.mAscent;
			// The curve is read at the sprite's place across the frame, 0.5 being halfway.
			if (curve) sprite.mY += curve->GetValue((sprite.mX - frame.xMin) / mFrameWidth);
		}
	}
}
