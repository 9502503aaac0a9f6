#ifndef KIVO_GLYPH_H
#define KIVO_GLYPH_H

#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec2D.h"

#include <cstdint>

class KIVOLuaState;
class KIVOTextureBase;

// Offset between a glyph and the one that follows it; mName is the code of
// the following glyph (0xFFFFFFFF: no kerning).
class KIVOKernVec : public QXMetaVec2D<float> {
public:
	uint32_t mName;
};

// One character of one font at one size: metrics, cell in a cache page, and
// kerning against the characters that follow.
class KIVOGlyph {
public:
	static constexpr uint32_t MAX_KERN_TABLE_SIZE = 512;
	static constexpr uint32_t NO_CODE = 0xFFFFFFFF;
	static constexpr uint32_t NO_PAGE = 0xFFFFFFFF;

	uint32_t GetPageID() const { return mPageID; }
	void SetPageID(uint32_t pageID) { mPageID = pageID; }
	void SetSourceLoc(uint32_t x, uint32_t y) {
		mSrcX = x;
		mSrcY = y;
	}

	void Draw(KIVOTextureBase* texture, float x, float y, float scale) const;
	QXMetaRect<float> GetRect(float x, float y, float scale) const;
	KIVOKernVec GetKerning(uint32_t code) const;

	void ReadFromSerializer(KIVOLuaState& state);
	void WriteToSerializer(KIVOLuaState& state) const;

	uint32_t mCode = NO_CODE;
	uint32_t mPageID = NO_PAGE;
	float mWidth = 0;
	float mHeight = 0;
	float mAdvanceX = 0;
	float mBearingX = 0;
	float mBearingY = 0;
	uint32_t mSrcX = 0;
	uint32_t mSrcY = 0;
	QXLeanArray<KIVOKernVec> mKernTable;
	KIVOGlyph* mNext = nullptr;
	// the font reader's own index of the glyph, valid for the face the
	// reader stamped it with (0: none); not saved
	uint32_t mReaderStamp = 0;
	uint32_t mReaderIndex = 0;
};

#endif
