#ifndef KIVO_BITMAP_FONT_PAGE_H
#define KIVO_BITMAP_FONT_PAGE_H

#include "kivo-sim/gfx/KIVOImage.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/containers/STLContainers.h"

#include <cstdint>
#include <vector>

// One cell of a bitmap font page.
struct KIVOBitmapGlyph {
	KIVOBitmapGlyph() { mSrcRect.Init(0, 0, 0, 0); }

	bool mIsBlank = false;
	// the ink box, or the whole cell of a blank glyph; maximum edges exclusive
	QXMetaRect<int> mSrcRect;
	// baseline row minus the box's top row: below zero for ink that starts
	// under its baseline (a low underscore)
	int32_t mBase = 0;
};

// One size of a bitmap font: a picture whose glyph cells are marked with
// marker-coloured pixels against the background colour of its top-left pixel.
// Rows with a marker in column 0 are baselines; on them each marker opens a
// cell that runs to the next marker and up and down to the markers in the
// column after it. Cells take the string's characters in scan order.
class KIVOBitmapFontPage {
public:
	void Load(const char* filename, const char* charCodes);

	STLMap<uint32_t, KIVOBitmapGlyph> mGlyphs;
	KIVOImage mImage;
	uint32_t mAscent = 0;
	uint32_t mHeight = 0;

private:
	struct CandidateCell;
	class InkCounts;
	std::vector<CandidateCell> FindCells() const;
	void FitInkBox(KIVOBitmapGlyph& glyph, const QXMetaRect<int>& cell, const InkCounts& ink) const;
};

#endif
