#ifndef KIVO_GLYPH_CACHE_PAGE_H
#define KIVO_GLYPH_CACHE_PAGE_H

#include "kivo-sim/text/KIVOSpanList.h"

#include <cstdint>

class KIVOFont;
class KIVOGlyph;
class KIVOImageTexture;

// One 1024-wide canvas of a dynamic glyph cache: rows along its height, each
// a list of cells along the width. The canvas follows the rows' height.
class KIVOGlyphCachePage {
public:
	typedef KIVOSpanList<KIVOGlyph*> RowCells;
	typedef KIVOSpan<KIVOGlyph*> Cell;
	typedef KIVOSpan<RowCells*> Row;

	static constexpr uint32_t WIDTH = 1024;
	static constexpr uint32_t MAX_HEIGHT = 1024;

	~KIVOGlyphCachePage();

	// Whether an empty page can hold the glyph's cell, (w + 2) x (h + 2).
	static bool Fits(const KIVOGlyph& glyph);

	Cell* Alloc(KIVOFont& font, KIVOGlyph& glyph);
	void AffirmCanvas(KIVOFont& font);

	KIVOSpanList<RowCells*> mRows;
	KIVOImageTexture* mImageTexture = nullptr;
	uint32_t mColorFormat = 0;
	float mThreshold = 0.8f;

private:
	Row* AllocRow(uint32_t height);
	bool ExpandToNextPowerOf2();
};

#endif
