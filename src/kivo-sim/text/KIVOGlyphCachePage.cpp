#include "kivo-sim/text/KIVOGlyphCachePage.h"

#include "kivo-sim/gfx/KIVOImageTexture.h"
#include "kivo-sim/text/KIVOFont.h"
#include "qx-gfx/qgl.h"
#include "qx-util/maths/QXSaturate.h"
#include "qx-util/color/ZKPixel.h"

KIVOGlyphCachePage::~KIVOGlyphCachePage() {
	for (Row* row = mRows.mHead; row; row = row->mNext) delete row->mData;
	delete mImageTexture;
}

namespace {

uint64_t CellSide(float glyphSide) {
	return static_cast<uint64_t>(QXSaturate<uint32_t>(glyphSide)) + 2;
}

} // namespace

bool KIVOGlyphCachePage::Fits(const KIVOGlyph& glyph) {
	return CellSide(glyph.mWidth) <= WIDTH && CellSide(glyph.mHeight) <= MAX_HEIGHT;
}

KIVOGlyphCachePage::Cell* KIVOGlyphCachePage::Alloc(KIVOFont& font, KIVOGlyph& glyph) {
	// a cell no page can hold touches no page
	if (!Fits(glyph)) return nullptr;
	const uint32_t cellWidth = static_cast<uint32_t>(CellSide(glyph.mWidth));
	const uint32_t cellHeight = static_cast<uint32_t>(CellSide(glyph.mHeight));

	// the lowest row tall enough with room; a later row wins only when strictly lower
	Row* best = nullptr;
	for (Row* row = mRows.mHead; row; row = row->mNext) {
		if (!row->mOccupied || row->mSize < cellHeight || !row->mData->HasRoom(cellWidth)) continue;
		if (!best || row->mSize < best->mSize) best = row;
	}
	// a glyph much lower than the row waits for a row of its own while the page can grow
	Row* rejected = nullptr;
	if (best && cellHeight < static_cast<uint32_t>(static_cast<float>(best->mSize) * mThreshold)) {
		rejected = best;
		best = nullptr;
	}
	if (!best) {
		best = AllocRow(cellHeight);
		while (!best && ExpandToNextPowerOf2()) best = AllocRow(cellHeight);
		if (!best) best = rejected;
		if (!best) return nullptr;
	}

	Cell* cell = best->mData->Alloc(cellWidth);
	if (cell) glyph.SetSourceLoc(cell->mBase, best->mBase);
	AffirmCanvas(font);
	return cell;
}

KIVOGlyphCachePage::Row* KIVOGlyphCachePage::AllocRow(uint32_t height) {
	Row* row = mRows.Alloc(height);
	if (row) {
		row->mData = new RowCells();
		row->mData->Expand(WIDTH);
	}
	return row;
}

bool KIVOGlyphCachePage::ExpandToNextPowerOf2() {
	if (mRows.mSize >= MAX_HEIGHT) return false;
	mRows.Expand(mRows.mSize ? mRows.mSize * 2 : 8);
	return true;
}

void KIVOGlyphCachePage::AffirmCanvas(KIVOFont& font) {
	if (!mImageTexture) {
		mImageTexture = new KIVOImageTexture();
		mImageTexture->InitBlank(WIDTH, mRows.mSize, mColorFormat, ZKPixel::TRUECOLOR);
		mImageTexture->SetDebugName(font.GetFilename());
		mImageTexture->SetFilterModes(QGL_LINEAR, QGL_LINEAR);
		// the glyph drawn next goes into the image: the first bind uploads it
		mImageTexture->MarkDirty();
		return;
	}
	if (mImageTexture->GetHeight() >= mRows.mSize) return;
	QXMetaRect<int> rect;
	rect.Init(0, 0, static_cast<int>(WIDTH), static_cast<int>(mRows.mSize));
	mImageTexture->ResizeCanvas(*mImageTexture, rect);
	mImageTexture->MarkDirty();
}
