#ifndef KIVO_TEXT_DESIGNER_H
#define KIVO_TEXT_DESIGNER_H

#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec2D.h"

#include <cstdint>

class KIVOGlyph;
class KIVOGlyphSet;
class KIVOTextLayout;
class KIVOTextStyle;
struct KIVOTextStyleSpan;

// Lays out one page of a box's styled string: places glyphs in lines that
// wrap at the frame's width, stops at its height, then aligns lines and
// bends them along the box's curves. x grows right from the frame's left
// edge, y down from its top.
class KIVOTextDesigner {
public:
	KIVOTextDesigner();
	virtual ~KIVOTextDesigner() = default;

	void Init(KIVOTextLayout& layout);
	void LayoutString();

private:
	struct Run {
		int32_t mStartIdx;
		uint32_t mStart;
		uint32_t mSize;
		float mAscent;
		QXMetaRect<float> mRect;

		void Reset(int32_t startIdx, uint32_t start, float y);
	};

	uint32_t NextChar();
	void AcceptToken();
	void NewLine();
	void AlignLines();
	// Glyph set height in the current scale; 0 without a glyph set.
	float LineHeight(float scale) const;
	float CurrentScale() const;

	KIVOTextStyleSpan* mCurrentSpan = nullptr;
	KIVOTextStyle* mCurrentStyle = nullptr;
	uint32_t mSpanIdx = 0;
	int32_t mIdx = 0;
	int32_t mPrevIdx = 0;
	const char* mStr = nullptr;
	KIVOGlyphSet* mGlyphSet = nullptr;
	float mSizeScale = 1.0f;
	float mFrameWidth = 0;
	float mFrameHeight = 0;
	float mLetterSpacing = 0;
	Run mLine;
	Run mToken;
	QXMetaVec2D<float> mPen;
	KIVOGlyph* mPrevGlyph = nullptr;
	KIVOTextLayout* mLayout = nullptr;
};

#endif
