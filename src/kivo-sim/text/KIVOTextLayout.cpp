/*
 * Holds the text of a box and turns it into drawable sprites on demand. ScheduleLayout only raises
 * a flag; RebuildLayout does the work, running the styler when there are no spans, then the
 * designer for the current page, then the highlights. Sprites keep plain pointers to styles and
 * fonts, so they are dropped before the pins on those are given back. Highlights are byte ranges
 * kept apart from the sprites, which lets them be applied again after each layout.
 */
#include "kivo-sim/text/KIVOTextLayout.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-sim/anim/KIVOAnimCurve.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/text/KIVOFont.h"
#include "kivo-sim/text/KIVOTextDesigner.h"
#include "kivo-sim/text/KIVOTextStyler.h"
#include "qx-util/color/QXPackedColor.h"
#include "qx-util/maths/QXSaturate.h"
#include "qx-util/streams/QXUtf8.h"

KIVOTextLayout::KIVOTextLayout(KIVONode& owner) : mOwner(owner) {
	mFrame.Init(0, 0, 0, 0);
}

// Styles, fonts and curves must be gone by now, since giving them back goes through the owner.
// Highlights are plain heap nodes that do not need it.
KIVOTextLayout::~KIVOTextLayout() {
	QX_ASSERT(mStyleMap.empty() && !mAnonymousStyles.GetTop() && !mCurves.Size());
	ClearHighlights();
}

// The layout and the spans go before the named styles, as both point at them. A second call finds
// nothing left to release.
void KIVOTextLayout::ReleaseAll() {
	ClearCurves();
	ClearHighlights();
	ClearLayout();
	ResetStyleSpans();
	for (auto& entry : mStyleMap) {
		ReleaseRef(entry.second);
		ReleaseStyle(entry.second.mStyle);
	}
	mStyleMap.clear();
}

// styles

KIVOTextStyle* KIVOTextLayout::GetStyle(const char* name) {
	// A null or unknown name falls back to the style stored under a default-constructed key; the
	// result is null when there is none.
	if (name) {
		auto found = mStyleMap.find(name);
		if (found != mStyleMap.end()) return found->second.mStyle;
	}
	auto fallback = mStyleMap.find(STLString());
	return fallback != mStyleMap.end() ? fallback->second.mStyle : nullptr;
}

// Link and pin are taken together and given back together by ReleaseStyle. Both let null pass,
// which SetStyle relies on when it adds or removes a name.
void KIVOTextLayout::RetainStyle(KIVOTextStyle* style) {
	if (!style) return;
	mOwner.SetNodeLink(*style);
	mOwner.PinObject(style);
}

void KIVOTextLayout::ReleaseStyle(KIVOTextStyle* style) {
	if (!style) return;
	mOwner.ClearNodeLink(*style);
	mOwner.UnpinObject(style);
}

void KIVOTextLayout::UpdateRefState(KIVOTextStyleRef& ref) {
	KIVOFont* oldFont = ref.mState.mFont;
	ref.UpdateState();
	// An unchanged font keeps the pin it already has. Otherwise the new font is pinned before the
	// old one is let go.
	if (ref.mState.mFont == oldFont) return;
	mOwner.PinObject(ref.mState.mFont);
	mOwner.UnpinObject(oldFont);
}

void KIVOTextLayout::ReleaseRef(KIVOTextStyleRef& ref) {
	mOwner.UnpinObject(ref.mState.mFont);
	ref.mState.mFont = nullptr;
}

// Null removes the name, and setting the style it already has changes nothing. The new style is
// retained first and the old one released last, after the sprites that may use it are gone.
void KIVOTextLayout::SetStyle(const char* name, KIVOTextStyle* style) {
	const STLString key(name ? name : "");
	auto found = mStyleMap.find(key);
	KIVOTextStyle* old = found != mStyleMap.end() ? found->second.mStyle : nullptr;
	if (found != mStyleMap.end() && old == style) return;

	RetainStyle(style);
	if (!style) {
		if (found != mStyleMap.end()) {
			ReleaseRef(found->second);
			mStyleMap.erase(found);
		}
	} else {
		KIVOTextStyleRef& ref = mStyleMap[key];
		// Only the style is replaced: the ref still remembers the old font, which is how
		// UpdateRefState knows what to unpin.
		ref.mStyle = style;
		UpdateRefState(ref);
	}
	// sprites may point at the old style: none may outlive its pin
	DropSprites();
	ReleaseStyle(old);
}

KIVOTextStyle* KIVOTextLayout::AddColorStyle(KIVOTextStyle& style) {
	KIVOTextStyle* colorStyle = KIVOLuaObject::MakeHeld<KIVOTextStyle>([&](KIVOTextStyle* made) {
		made->Init(style);
		RetainStyle(made);
	});
	KIVOTextStyleRef ref;
	ref.mStyle = colorStyle;
	mAnonymousStyles.PushGrowing(ref);
	// The state is updated in the stack's own element, not in the local ref, so that
	// ResetStyleSpans later finds the pinned font there and can release it.
	UpdateRefState(mAnonymousStyles[mAnonymousStyles.GetTop() - 1]);
	return colorStyle;
}

void KIVOTextLayout::ResetStyleSpans() {
	// sprites of the spans' colour styles go with them
	DropSprites();
	for (uint32_t i = 0; i < mAnonymousStyles.GetTop(); ++i) {
		ReleaseRef(mAnonymousStyles[i]);
		ReleaseStyle(mAnonymousStyles[i].mStyle);
	}
	mAnonymousStyles.Reset();
	mStyleSpans.Reset();
	mStyling = false;
}

// Goes through all refs without stopping at the first change, so one call brings every state up to
// date. It only reports the change; scheduling a layout is left to the caller.
bool KIVOTextLayout::CheckStyles() {
	bool changed = false;
	for (uint32_t i = 0; i < mAnonymousStyles.GetTop(); ++i) {
		if (!mAnonymousStyles[i].NeedsLayout()) continue;
		UpdateRefState(mAnonymousStyles[i]);
		changed = true;
	}
	for (auto& entry : mStyleMap) {
		if (!entry.second.NeedsLayout()) continue;
		UpdateRefState(entry.second);
		changed = true;
	}
	return changed;
}

// Works in two passes: the codes of all spans are first affirmed with their styles, and only then
// do the fonts render what is pending, rather than once per character.
void KIVOTextLayout::RefreshGlyphs() {
	const char* text = mText.c_str();
	for (uint32_t i = 0; i < mStyleSpans.GetTop(); ++i) {
		const KIVOTextStyleSpan& span = mStyleSpans[i];
		// The loop has no step of its own, as utf8_next_codepoint moves idx past each character.
		for (int32_t idx = span.mBase; idx < span.mTop;) span.mStyle->AffirmGlyph(utf8_next_codepoint(text, &idx));
	}
	for (uint32_t i = 0; i < mAnonymousStyles.GetTop(); ++i) {
		KIVOFont* font = mAnonymousStyles[i].mStyle->GetFont();
		if (font) font->RenderPendingGlyphs();
	}
	for (auto& entry : mStyleMap) {
		KIVOFont* font = entry.second.mStyle->GetFont();
		if (font) font->RenderPendingGlyphs();
	}
}

void KIVOTextLayout::PushStyleSpan(int32_t base, int32_t top, KIVOTextStyle* style) {
	mStyleSpans.PushGrowing(KIVOTextStyleSpan {base, top, style});
}

// layout

void KIVOTextLayout::SetText(const char* text) {
	mText = text ? text : "";
	mReveal = REVEAL_ALL;
	mSpool = 0;
	mCurrentPageIdx = 0;
	mNextPageIdx = 0;
	ResetStyleSpans();
	// Highlights are byte ranges of the old string and mean nothing in the new one.
	ClearHighlights();
	ScheduleLayout();
	// A provisional answer until the next layout, which sets the flag anew.
	mMore = !mText.empty();
}

void KIVOTextLayout::ScheduleLayout() {
	mNeedsLayout = true;
	mOwner.ScheduleUpdate();
}

void KIVOTextLayout::RebuildLayout() {
	if (mNeedsLayout) {
		if (mStyling) ResetStyleSpans();
		// Spans outlive a layout, so turning a page or resizing the frame does not parse the
		// markup again; they are rebuilt after ResetStyleSpans has emptied them.
		if (!mStyleSpans.GetTop()) {
			mStyling = true;
			mStyler.ApplyStyles(*this);
			mStyling = false;
		}
		// Lowers mMore, which the designer raises again only if there are spans to lay out.
		ClearLayout();
		KIVOTextDesigner designer;
		designer.Init(*this);
		designer.LayoutString();
		ApplyHighlights();
	}
	// Lowered last: if styling is cut short by an error, the flag is still up and the next call
	// tries again.
	mNeedsLayout = false;
}

void KIVOTextLayout::DropSprites() {
	mSprites.Reset();
	mLines.Reset();
}

void KIVOTextLayout::ClearLayout() {
	mMore = false;
	DropSprites();
}

void KIVOTextLayout::AddSprite(uint32_t idx, KIVOGlyph& glyph, KIVOTextStyle& style, KIVOFont* font, float x, float y,
	float scale) {
	// The sprite starts in its style's colour with no flags; ApplyHighlights may change both
	// afterwards.
	mSprites.PushGrowing(KIVOTextSprite {&glyph, &style, font, idx, x, y, scale, style.mColor, 0});
}

void KIVOTextLayout::AddLine(uint32_t start, uint32_t size, const QXMetaRect<float>& rect, float ascent) {
	mLines.PushGrowing(KIVOTextLine {start, size, rect, ascent});
}

// Past the last page this goes back to the first. Only the indices and the reveal change here: the
// sprites follow once a layout is scheduled and rebuilt.
void KIVOTextLayout::NextPage(bool reveal) {
	if (mMore) {
		mCurrentPageIdx = mNextPageIdx;
	} else {
		mCurrentPageIdx = 0;
		mNextPageIdx = 0;
	}
	mReveal = reveal ? REVEAL_ALL : 0;
	mSpool = 0;
}

// Relies on sprites being in string order. For sprites at bytes 0, 1, 5 and 6, the range [1, 6)
// gives first 1 and count 2, while [2, 5) falls between two sprites and gives count 0.
void KIVOTextLayout::FindSpriteSpan(uint32_t base, uint32_t top, uint32_t& first, uint32_t& count) const {
	first = 0;
	count = 0;
	const uint32_t total = mSprites.GetTop();
	if (!total || mSprites[0].mIdx >= top || mSprites[total - 1].mIdx < base) return;
	while (first < total && mSprites[first].mIdx < base) ++first;
	// a range between two sprites holds none
	if (first == total || mSprites[first].mIdx >= top) return;
	count = 1;
	while (first + count < total && mSprites[first + count].mIdx < top) ++count;
}

// Covers the current page only, and leaves rect untouched when it returns false. The layout is
// brought up to date first, so this call can run the styler and replace all sprites.
bool KIVOTextLayout::GetStringBounds(uint32_t base, uint32_t top, QXMetaRect<float>& rect) {
	if (base >= top) return false;
	RebuildLayout();
	uint32_t first, count;
	FindSpriteSpan(base, top, first, count);
	bool found = false;
	for (uint32_t i = first; i < first + count; ++i) {
		const KIVOTextSprite& sprite = mSprites[i];
		const KIVOGlyph& glyph = *sprite.mGlyph;
		// Glyphs without width, having nothing to show, do not stretch the bounds.
		if (!(glyph.mWidth > 0)) continue;
		KIVOGlyphSet* set = sprite.mFont ? sprite.mFont->FindGlyphSet(sprite.mStyle->GetSize()) : nullptr;
		QXMetaRect<float> glyphRect = glyph.GetRect(sprite.mX, sprite.mY, sprite.mScale);
		// The height is the glyph set's, not the glyph's, so a low letter gets as tall a box as a
		// high one.
		glyphRect.yMax = glyphRect.yMin + (set ? set->GetHeight() : 0.0f) * sprite.mScale;
		if (found) {
			rect.Grow(glyphRect);
		} else {
			rect = glyphRect;
			found = true;
		}
	}
	return found;
}

// curves

void KIVOTextLayout::ClearCurves() {
	for (uint32_t i = 0; i < mCurves.Size(); ++i) mOwner.UnpinObject(mCurves[i]);
	mCurves.Clear();
}

bool KIVOTextLayout::ReserveCurves(uint32_t count) {
	// The old curves go first, so a refused count leaves the box with none.
	ClearCurves();
	if (count > MAX_CURVES || !mCurves.Init(count)) {
		KIVOLogPrintf("KIVOTextBox: cannot reserve %u curves\n", count);
		return false;
	}
	// SetCurve and ClearCurves read the slots' old values, so these must not be left unset.
	mCurves.Fill(nullptr);
	return true;
}

void KIVOTextLayout::SetCurve(uint32_t slot, KIVOAnimCurve* curve) {
	if (slot >= mCurves.Size() || mCurves[slot] == curve) return;
	// Pinned before the old curve is let go; the same curve set again has already returned above.
	mOwner.PinObject(curve);
	mOwner.UnpinObject(mCurves[slot]);
	mCurves[slot] = curve;
}

// highlights

void KIVOTextLayout::ClearHighlights() {
	while (mHighlights) {
		KIVOTextHighlight* next = mHighlights->mNext;
		delete mHighlights;
		mHighlights = next;
	}
}

// Takes [base, top) out of every highlight. Cutting [4, 6) turns [2, 10) into [2, 4) and [6, 10),
// [3, 5) into [3, 4), and [5, 9) into [6, 9). A highlight wholly inside becomes empty but stays
// linked until CompactHighlights removes it.
void KIVOTextLayout::CutHighlights(uint32_t base, uint32_t top) {
	for (KIVOTextHighlight* cursor = mHighlights; cursor; cursor = cursor->mNext) {
		if (!(base < cursor->mTop && cursor->mBase < top)) continue;
		if (cursor->mBase >= base && cursor->mTop <= top) {
			cursor->mBase = cursor->mTop;
		} else if (cursor->mBase < base && top < cursor->mTop) {
			KIVOTextHighlight* split = new KIVOTextHighlight {top, cursor->mTop, cursor->mColor, cursor, cursor->mNext};
			if (cursor->mNext) cursor->mNext->mPrev = split;
			cursor->mNext = split;
			cursor->mTop = base;
			// Highlights never overlap, so one that reaches past both ends of the cut is the only
			// one it touches.
			break;
		} else if (cursor->mBase < base) {
			cursor->mTop = base;
		} else {
			cursor->mBase = top;
		}
	}
}

// Cutting first keeps the list free of overlaps: the newest colour wins. The node then goes before
// the first one whose base is not smaller, which keeps the list sorted.
void KIVOTextLayout::InsertHighlight(uint32_t base, uint32_t top, uint32_t color) {
	CutHighlights(base, top);
	KIVOTextHighlight* highlight = new KIVOTextHighlight {base, top, color, nullptr, nullptr};
	KIVOTextHighlight* prev = nullptr;
	KIVOTextHighlight* cursor = mHighlights;
	while (cursor && cursor->mBase < base) {
		prev = cursor;
		cursor = cursor->mNext;
	}
	highlight->mPrev = prev;
	highlight->mNext = cursor;
	if (cursor) cursor->mPrev = highlight;
	if (prev) {
		prev->mNext = highlight;
	} else {
		mHighlights = highlight;
	}
}

void KIVOTextLayout::UnlinkHighlight(KIVOTextHighlight& highlight) {
	if (highlight.mPrev) {
		highlight.mPrev->mNext = highlight.mNext;
	} else {
		mHighlights = highlight.mNext;
	}
	if (highlight.mNext) highlight.mNext->mPrev = highlight.mPrev;
	highlight.mPrev = nullptr;
	highlight.mNext = nullptr;
}

// Removes empty highlights and joins neighbours of one colour that touch: [0, 4) and [4, 8) become
// [0, 8), but [0, 4) and [5, 8) stay apart. An empty one in between is removed without ending the
// join.
void KIVOTextLayout::CompactHighlights() {
	KIVOTextHighlight* cursor = mHighlights;
	while (cursor) {
		if (cursor->mBase >= cursor->mTop) {
			KIVOTextHighlight* next = cursor->mNext;
			UnlinkHighlight(*cursor);
			delete cursor;
			cursor = next;
			continue;
		}
		KIVOTextHighlight* next = cursor->mNext;
		while (next) {
			const bool empty = next->mBase >= next->mTop;
			if (!empty && (next->mColor != cursor->mColor || next->mBase > cursor->mTop)) break;
			if (!empty && next->mTop > cursor->mTop) cursor->mTop = next->mTop;
			KIVOTextHighlight* after = next->mNext;
			UnlinkHighlight(*next);
			delete next;
			next = after;
		}
		cursor = next;
	}
}

void KIVOTextLayout::ClearHighlightFlags() {
	// mRGBA keeps the highlight's colour, but without the flag DrawSprites takes the style's.
	for (uint32_t i = 0; i < mSprites.GetTop(); ++i) mSprites[i].mFlags &= ~SPRITE_HIGHLIGHTED;
}

// Walks sprites and highlights side by side, both being in string order, and moves one of them on
// at each step, so the cost is the sum of their counts. It only ever sets flags; callers that
// reuse sprites clear them first.
void KIVOTextLayout::ApplyHighlights() {
	uint32_t i = 0;
	const KIVOTextHighlight* highlight = mHighlights;
	while (i < mSprites.GetTop() && highlight) {
		KIVOTextSprite& sprite = mSprites[i];
		if (sprite.mIdx < highlight->mTop) {
			if (sprite.mIdx >= highlight->mBase) {
				sprite.mRGBA = highlight->mColor;
				sprite.mFlags |= SPRITE_HIGHLIGHTED;
			}
			++i;
		} else {
			highlight = highlight->mNext;
		}
	}
}

// Recolours the sprites already placed, so no new layout is needed. An empty or reversed range is
// ignored.
void KIVOTextLayout::SetHighlight(uint32_t base, uint32_t top, uint32_t color) {
	if (base >= top) return;
	InsertHighlight(base, top, color);
	CompactHighlights();
	ClearHighlightFlags();
	ApplyHighlights();
}

void KIVOTextLayout::ClearHighlight(uint32_t base, uint32_t top) {
	if (base >= top) return;
	CutHighlights(base, top);
	CompactHighlights();
	ClearHighlightFlags();
	ApplyHighlights();
}

// Index 3 and size 2 give [2, 4). The top is worked out from the index before clamping, so index 0
// and size 2 give [0, 1): the part before the string is lost, not shifted into it.
void KIVOTextLayout::ScriptRange(double index, double size, uint32_t& base, uint32_t& top) {
	base = QXSaturate<uint32_t>(index - 1);
	top = QXSaturate<uint32_t>(index - 1 + size);
}

// drawing and reveal

void KIVOTextLayout::DrawSprites() {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	// Read once, before the loop changes it: each colour must be multiplied by the pen as found,
	// not by the previous product.
	const QXColorVec pen = device->GetPenColor();
	uint32_t lastColor = 0xFFFFFFFF;
	for (uint32_t i = 0; i < mSprites.GetTop() && i < mReveal; ++i) {
		const KIVOTextSprite& sprite = mSprites[i];
		// The style's colour is read at each draw, so a recoloured style shows without a new
		// layout.
		const uint32_t color = (sprite.mFlags & SPRITE_HIGHLIGHTED) ? sprite.mRGBA : sprite.mStyle->mColor;
		if (color != lastColor) {
			lastColor = color;
			device->SetPenColorVec(QXPackedColor::ToColorVec(color) * pen);
		}
		KIVOTextureBase* texture = sprite.mFont ? sprite.mFont->GetGlyphTexture(*sprite.mGlyph) : nullptr;
		sprite.mGlyph->Draw(texture, sprite.mX, sprite.mY, sprite.mScale);
	}
}

void KIVOTextLayout::Spool(float step) {
	// The sum is kept as a float so that steps too small to reveal a sprite still add up. At speed
	// 24, a step of 0.25 adds 6 sprites; SetText and NextPage start it again from 0.
	mSpool += mSpeed * step;
	mReveal = QXSaturate<uint32_t>(mSpool);
}
