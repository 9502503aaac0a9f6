/*
 * Splits a layout's text into spans of one style each with a small state machine. ApplyStyles
 * resets the parser's state and pushes the default style, then ParseText alternates between trying
 * a tag and taking one character. Positions are byte offsets into the text: mSpanStart and
 * mSpanEnd bound the span being built, and a tag closes it before changing the style stack, so the
 * span keeps the style it was read in. A tag that does not parse is rewound and laid out as text.
 */
#include "kivo-sim/text/KIVOTextStyler.h"

#include "kivo-sim/text/KIVOFont.h"
#include "kivo-sim/text/KIVOTextLayout.h"
#include "qx-util/streams/QXUtf8.h"
#include "qx-util/streams/STLString.h"

#include <string>

namespace {

// TAG_NAME_END, TAG_POP_END and TAG_COLOR_END read nothing more: they act on a tag whose '>' has
// been taken. TAG_ABORT rewinds, and TAG_DONE ends the loop.
enum TagState {
	TAG_OPEN,
	TAG_FIRST,
	TAG_NAME,
	TAG_NAME_END,
	TAG_POP_NAME,
	TAG_POP_END,
	TAG_COLOR_PREFIX,
	TAG_COLOR_DIGITS,
	TAG_COLOR_END,
	TAG_ABORT,
	TAG_DONE,
};

const uint32_t kMaxColorDigits = 8;

bool EndsName(uint32_t c) {
	return KIVOFont::IsControlChar(c) || c == ' ';
}

uint32_t Pair(const uint8_t* digits, uint32_t i) {
	return digits[i] * 16u + digits[i + 1];
}

} // namespace

void KIVOTextStyler::ApplyStyles(KIVOTextLayout& layout) {
	layout.GetStyleSpans().Reset();
	KIVOTextStyle* defaultStyle = layout.GetStyle();
	if (!defaultStyle) return;
	mLayout = &layout;
	mIdx = 0;
	mPrevIdx = 0;
	mSpanStart = 0;
	mSpanEnd = 0;
	mNoTagFrom = 0;
	mNoTagTo = -1;
	mStyleStack.Reset();
	mUsedStyles.Reset();
	mStr = layout.GetText();
	// The default style is the bottom of the stack, which PopStyle never removes.
	PushStyle(defaultStyle, false);
	ParseText();
}

void KIVOTextStyler::ParseText() {
	for (;;) {
		if (ParseStyle()) continue;
		const uint32_t c = GetChar();
		if (!c) {
			CloseSpan();
			break;
		}
		mCurrentStyle->AffirmGlyph(c);
		mSpanEnd = mIdx;
	}
	// Fonts render only after the whole text is affirmed, so glyphs from all spans are pending by
	// then.
	for (uint32_t i = 0; i < mUsedStyles.GetTop(); ++i) {
		KIVOFont* font = mUsedStyles[i]->GetFont();
		if (font) font->RenderPendingGlyphs();
	}
}

bool KIVOTextStyler::ParseStyle() {
	if (mStr[mIdx] != '<') return false;
	int32_t tagStart = mIdx;
	uint8_t digits[kMaxColorDigits];
	uint32_t digitCount = 0;
	int32_t nameStart = -1;
	TagState state = TAG_OPEN;
	while (state != TAG_DONE) {
		switch (state) {
			case TAG_OPEN:
				state = GetChar() == '<' ? TAG_FIRST : TAG_ABORT;
				break;
			case TAG_FIRST: {
				const uint32_t c = GetChar();
				if (c == '<') {
					// the escape: the first '<' belongs to no span, the second is text
					mIdx = tagStart + 1;
					CloseSpan();
					// Moving tagStart up to mIdx makes ParseStyle return false, so ParseText takes
					// the second '<' as a character. "a<<b" gives the spans [0,1) and [2,4).
					tagStart = mIdx;
					state = TAG_DONE;
				} else if (c == '/') {
					state = TAG_POP_NAME;
				} else if (c == '>') {
					state = TAG_POP_END;
				} else if (c == 'c') {
					state = TAG_COLOR_PREFIX;
				} else if (c == 0) {
					state = TAG_ABORT;
				} else {
					state = TAG_NAME;
				}
				break;
			}
			case TAG_NAME:
			case TAG_POP_NAME: {
				if (nameStart < 0) nameStart = mIdx;
				// Keeps text with many unclosed '<' from being scanned to the end for each one. In
				// "<a<a<a x" the first tag fails on the space at 6 and records [2,6]; the tag at 2
				// then starts its name at 4 and aborts at once.
				if (mIdx >= mNoTagFrom && mIdx <= mNoTagTo) {
					state = TAG_ABORT;
					break;
				}
				const uint32_t c = GetChar();
				if (EndsName(c)) {
					mNoTagFrom = nameStart;
					mNoTagTo = mPrevIdx;
					state = TAG_ABORT;
				} else if (c == '>') {
					state = state == TAG_NAME ? TAG_NAME_END : TAG_POP_END;
				}
				break;
			}
			case TAG_NAME_END: {
				CloseSpan();
				// mPrevIdx is on the '>': for "<red>" at 0 it is 4, so the name is the 3 bytes
				// from 1.
				const STLString name(mStr + tagStart + 1, static_cast<unsigned long>(mPrevIdx - tagStart - 1));
				PushStyle(mLayout->GetStyle(name.c_str()), false);
				state = TAG_DONE;
				break;
			}
			// Reached from "<>" and "</...>" alike; a name after the slash is not compared with
			// the style being popped.
			case TAG_POP_END:
				CloseSpan();
				PopStyle();
				state = TAG_DONE;
				break;
			case TAG_COLOR_PREFIX:
				digitCount = 0;
				if (GetChar() == ':') {
					state = TAG_COLOR_DIGITS;
				} else {
					// read again from the '<' as a name tag
					mIdx = tagStart;
					state = TAG_NAME;
				}
				break;
			case TAG_COLOR_DIGITS: {
				const uint32_t c = GetChar();
				const uint8_t value = STLString::hex_digit_value(c);
				if (c == '>') {
					state = TAG_COLOR_END;
				} else if (value < 16 && digitCount < kMaxColorDigits) {
					digits[digitCount++] = value;
				} else {
					state = TAG_ABORT;
				}
				break;
			}
			case TAG_COLOR_END: {
				CloseSpan();
				KIVOTextStyle* style = mLayout->AddColorStyle(*mCurrentStyle);
				style->mColor = PackHexColor(digits, digitCount);
				PushStyle(style, true);
				state = TAG_DONE;
				break;
			}
			case TAG_ABORT:
				mIdx = tagStart;
				state = TAG_DONE;
				break;
			case TAG_DONE:
				break;
		}
	}
	// An aborted tag is back at its start, so this is false and its '<' becomes text.
	return mIdx > tagStart;
}

uint32_t KIVOTextStyler::GetChar() {
	mPrevIdx = mIdx;
	if (!mStr[mIdx]) {
		++mIdx;
		return 0;
	}
	return utf8_next_codepoint(mStr, &mIdx);
}

void KIVOTextStyler::CloseSpan() {
	// mSpanEnd still lies before the tag just read, so the tag's own characters stay out of the
	// span. Empty spans are dropped.
	if (mCurrentStyle && mSpanStart < mSpanEnd) mLayout->PushStyleSpan(mSpanStart, mSpanEnd, mCurrentStyle);
	mSpanStart = mIdx;
	mSpanEnd = mIdx;
}

void KIVOTextStyler::PushStyle(KIVOTextStyle* style, bool fresh) {
	if (!fresh) {
		bool used = false;
		for (uint32_t i = 0; i < mUsedStyles.GetTop() && !used; ++i) used = mUsedStyles[i] == style;
		if (!used) mUsedStyles.Push(style);
	}
	mStyleStack.PushGrowing(style);
	mCurrentStyle = style;
}

void KIVOTextStyler::PopStyle() {
	if (mStyleStack.GetTop() <= 1) return;
	mStyleStack.Pop();
	mCurrentStyle = mStyleStack[mStyleStack.GetTop() - 1];
}

// One digit doubles by 17 (0xA becomes 0xAA). "f80" gives 255, 136, 0 with full alpha, packed as
// 0xFF0088FF. A seventh digit is the high half of alpha, so 8 there means 0x80. No digits, or
// five, give opaque white.
uint32_t KIVOTextStyler::PackHexColor(const uint8_t* d, uint32_t count) {
	uint32_t r, g, b, a = 255;
	switch (count) {
		case 1:
			r = g = b = d[0] * 17u;
			break;
		case 2:
			r = g = b = Pair(d, 0);
			break;
		case 3:
		case 4:
			r = d[0] * 17u;
			g = d[1] * 17u;
			b = d[2] * 17u;
			if (count == 4) a = d[3] * 17u;
			break;
		case 6:
		case 7:
		case 8:
			r = Pair(d, 0);
			g = Pair(d, 2);
			b = Pair(d, 4);
			if (count == 7) a = d[6] * 16u;
			if (count == 8) a = Pair(d, 6);
			break;
		default:
			return 0xFFFFFFFF;
	}
	return r | (g << 8) | (b << 16) | (a << 24);
}
