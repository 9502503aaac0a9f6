#ifndef KIVO_TEXT_LAYOUT_H
#define KIVO_TEXT_LAYOUT_H

#include "kivo-sim/text/KIVOTextStyle.h"
#include "kivo-sim/text/KIVOTextStyler.h"
#include "qx-util/containers/QXLeanStack.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/containers/STLContainers.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>

class KIVOAnimCurve;
class KIVOFont;
class KIVOGlyph;

// One styled byte range of the string; tag bytes lie in none.
struct KIVOTextStyleSpan {
	int32_t mBase;
	int32_t mTop;
	KIVOTextStyle* mStyle;
};

// One placed glyph. Its page texture is looked up through the font it was
// laid out with at each draw: a font may have changed its cache since.
struct KIVOTextSprite {
	KIVOGlyph* mGlyph;
	KIVOTextStyle* mStyle;
	KIVOFont* mFont;
	uint32_t mIdx;
	float mX;
	float mY;
	float mScale;
	uint32_t mRGBA;
	uint32_t mFlags;
};

struct KIVOTextLine {
	uint32_t mStart;
	uint32_t mSize;
	QXMetaRect<float> mRect;
	float mAscent;
};

// A recoloured byte range of the string, in a list sorted by base.
struct KIVOTextHighlight {
	uint32_t mBase;
	uint32_t mTop;
	uint32_t mColor;
	KIVOTextHighlight* mPrev;
	KIVOTextHighlight* mNext;
};

// Everything a text box knows about its text apart from being a prop and an
// action: styles by name and their remembered states, the spans of the
// markup, one page of sprites and lines, pages, reveal, curves and
// highlights. The owner node is the box: styles link to it and it pins the
// styles, fonts and curves held here.
class KIVOTextLayout {
public:
	enum : uint32_t {
		LEFT_JUSTIFY = 0,
		CENTER_JUSTIFY = 1,
		RIGHT_JUSTIFY = 2,
	};

	enum : uint32_t {
		WORD_BREAK_NONE = 0,
		WORD_BREAK_CHAR = 1,
	};

	enum : uint32_t {
		SPRITE_HIGHLIGHTED = 0x01,
	};

	static constexpr uint32_t REVEAL_ALL = 0xFFFFFFFF;
	static constexpr uint32_t MAX_CURVES = 1u << 24;

	explicit KIVOTextLayout(KIVONode& owner);
	KIVOTextLayout(const KIVOTextLayout&) = delete;
	KIVOTextLayout& operator=(const KIVOTextLayout&) = delete;
	virtual ~KIVOTextLayout();
	// Lets go of everything the box holds; the owner calls it while it is
	// still whole.
	void ReleaseAll();

	// styles
	KIVOTextStyle* GetStyle(const char* name = nullptr);
	void SetStyle(const char* name, KIVOTextStyle* style);
	KIVOTextStyle* AddColorStyle(KIVOTextStyle& style);
	void ResetStyleSpans();
	bool CheckStyles();
	void RefreshGlyphs();
	void PushStyleSpan(int32_t base, int32_t top, KIVOTextStyle* style);

	// layout
	void SetText(const char* text);
	void ScheduleLayout();
	void RebuildLayout();
	void ClearLayout();
	void AddSprite(uint32_t idx, KIVOGlyph& glyph, KIVOTextStyle& style, KIVOFont* font, float x, float y, float scale);
	void AddLine(uint32_t start, uint32_t size, const QXMetaRect<float>& rect, float ascent);
	void NextPage(bool reveal);
	// First sprite and count of the sprites whose bytes lie in [base, top).
	void FindSpriteSpan(uint32_t base, uint32_t top, uint32_t& first, uint32_t& count) const;
	bool GetStringBounds(uint32_t base, uint32_t top, QXMetaRect<float>& rect);

	// curves
	void ClearCurves();
	bool ReserveCurves(uint32_t count);
	void SetCurve(uint32_t slot, KIVOAnimCurve* curve);
	KIVOAnimCurve* GetCurve(uint32_t slot) const { return slot < mCurves.Size() ? mCurves[slot] : nullptr; }
	uint32_t GetCurveCount() const { return mCurves.Size(); }

	// highlights
	void ClearHighlights();
	void CutHighlights(uint32_t base, uint32_t top);
	void InsertHighlight(uint32_t base, uint32_t top, uint32_t color);
	void CompactHighlights();
	void UnlinkHighlight(KIVOTextHighlight& highlight);
	void ClearHighlightFlags();
	void ApplyHighlights();
	void SetHighlight(uint32_t base, uint32_t top, uint32_t color);
	void ClearHighlight(uint32_t base, uint32_t top);
	// A script's 1-based byte index and size as a byte range, clamped to
	// [0, 2^32 - 1] instead of wrapping.
	static void ScriptRange(double index, double size, uint32_t& base, uint32_t& top);
	KIVOTextHighlight* GetHighlights() const { return mHighlights; }

	// The revealed sprites through the device's batch, each in its colour
	// times the pen colour found; allocates nothing.
	void DrawSprites();

	// The step of the reveal action.
	void Spool(float step);

	const char* GetText() const { return mText.c_str(); }
	QXLeanStack<KIVOTextSprite, 64>& GetSprites() { return mSprites; }
	QXLeanStack<KIVOTextLine, 8>& GetLines() { return mLines; }
	QXLeanStack<KIVOTextStyleSpan, 64>& GetStyleSpans() { return mStyleSpans; }

	float mLineSpacing = 0;
	QXMetaRect<float> mFrame;
	float mLetterSpacing = 0;
	uint32_t mHAlign = LEFT_JUSTIFY;
	uint32_t mVAlign = LEFT_JUSTIFY;
	float mSpool = 0;
	float mSpeed = 24.0f;
	uint32_t mReveal = REVEAL_ALL;
	bool mYFlip = false;
	float mGlyphScale = 1.0f;
	bool mSnapToViewportScale = true;
	uint32_t mCurrentPageIdx = 0;
	uint32_t mNextPageIdx = 0;
	bool mNeedsLayout = false;
	bool mMore = false;
	uint32_t mWordBreak = WORD_BREAK_NONE;

private:
	void RetainStyle(KIVOTextStyle* style);
	void ReleaseStyle(KIVOTextStyle* style);
	// The ref's state takes the style's values; the box pins the font of the
	// state, so glyphs laid out in a font the style has dropped stay whole
	// until the next layout.
	void UpdateRefState(KIVOTextStyleRef& ref);
	void ReleaseRef(KIVOTextStyleRef& ref);
	// Sprites and lines only; the more flag stays.
	void DropSprites();

	KIVONode& mOwner;
	STLString mText;
	QXLeanArray<KIVOAnimCurve*> mCurves;
	STLMap<STLString, KIVOTextStyleRef> mStyleMap;
	QXLeanStack<KIVOTextStyleRef, 8> mAnonymousStyles;
	QXLeanStack<KIVOTextStyleSpan, 64> mStyleSpans;
	// Kept with the layout, as a colour style made while styling can raise a
	// Lua error: the styler's stacks are then not left behind.
	KIVOTextStyler mStyler;
	// set while styling: still set at the next layout, the styling was cut
	// short and its spans go
	bool mStyling = false;
	QXLeanStack<KIVOTextSprite, 64> mSprites;
	QXLeanStack<KIVOTextLine, 8> mLines;
	KIVOTextHighlight* mHighlights = nullptr;
};

#endif
