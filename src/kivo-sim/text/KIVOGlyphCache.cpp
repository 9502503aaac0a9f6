/*
 * Finds a place for each glyph on a growing set of pages and serves those pages as images and
 * textures. PackGlyph tries the pages in order and adds one when all refuse; the index it stores
 * in the glyph is what the lookups go by. Pages are only appended and live until the destructor,
 * so a stored index keeps naming the same page. FillImage stacks the canvases into one image.
 */
#include "kivo-sim/text/KIVOGlyphCache.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOImageTexture.h"
#include "kivo-sim/text/KIVOGlyph.h"

KIVOGlyphCache::KIVOGlyphCache() {
	BeginRTTI<KIVOGlyphCache>(this);
	ExtendRTTI<KIVOGlyphCacheBase>(this);
	EndRTTI();
}

KIVOGlyphCache::~KIVOGlyphCache() {
	for (uint32_t i = 0; i < mPages.Size(); ++i) delete mPages[i];
}

KIVOLuaClass* KIVOGlyphCache::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOGlyphCache>::Get();
}

void KIVOGlyphCache::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOGlyphCache>::Get();
}

// A glyph without a page here (never placed, or placed by another cache)
// has no canvas.
KIVOImageTexture* KIVOGlyphCache::GetCanvas(const KIVOGlyph& glyph) {
	KIVOGlyphCachePage* page = GetPage(glyph.GetPageID());
	return page ? page->mImageTexture : nullptr;
}

KIVOImage* KIVOGlyphCache::GetGlyphImage(KIVOGlyph& glyph) {
	return GetCanvas(glyph);
}

KIVOTextureBase* KIVOGlyphCache::GetGlyphTexture(KIVOGlyph& glyph) {
	return GetCanvas(glyph);
}

bool KIVOGlyphCache::FillImage(KIVOImage& image) {
	if (!mPages.Size()) return false;
	const KIVOImage* first = nullptr;
	uint32_t width = 0;
	// Summed in 64 bits, so that a total beyond what InitBlank's 32-bit height can hold is noticed
	// below instead of wrapping round.
	uint64_t height = 0;
	for (uint32_t i = 0; i < mPages.Size(); ++i) {
		const KIVOImage* canvas = mPages[i]->mImageTexture;
		if (!canvas || !canvas->HasBitmap()) continue;
		if (!first) first = canvas;
		width = canvas->GetWidth();
		height += canvas->GetHeight();
	}
	if (!first || height > 0xFFFFFFFFu) return false;
	if (!image.InitBlank(width, static_cast<uint32_t>(height), first->GetColorFormat(), first->GetPixelFormat())) return false;
	int y = 0;
	for (uint32_t i = 0; i < mPages.Size(); ++i) {
		const KIVOImage* canvas = mPages[i]->mImageTexture;
		if (!canvas || !canvas->HasBitmap()) continue;
		image.CopyBitsFrom(*canvas, 0, 0, 0, y, static_cast<int>(canvas->GetWidth()), static_cast<int>(canvas->GetHeight()));
		y += static_cast<int>(canvas->GetHeight());
	}
	return true;
}

void KIVOGlyphCache::PackGlyph(KIVOFont& font, KIVOGlyph& glyph) {
	// A cell no page can hold gets no page: as a page index without a cell,
	// the next glyph placed at (0, 0) there would show in its place.
	if (!KIVOGlyphCachePage::Fits(glyph)) {
		glyph.SetPageID(KIVOGlyph::NO_PAGE);
		return;
	}
	for (uint32_t i = 0; i < mPages.Size(); ++i) {
		if (mPages[i]->Alloc(font, glyph)) {
			// Alloc marks the canvas only when it makes or enlarges it; a glyph that went into
			// free space of an existing canvas needs this mark to be uploaded.
			mPages[i]->mImageTexture->MarkDirty();
			glyph.SetPageID(i);
			return;
		}
	}
	KIVOGlyphCachePage* page = new KIVOGlyphCachePage();
	// Must precede Alloc, which creates the canvas in this format. A later change of the cache's
	// format reaches new pages only.
	page->mColorFormat = mColorFormat;
	const uint32_t index = mPages.Size();
	mPages.Resize(index + 1);
	mPages[index] = page;
	// Cannot fail: the glyph passed Fits, and an empty page doubles its height from 8 up to 1024
	// until the cell has room.
	page->Alloc(font, glyph);
	glyph.SetPageID(index);
}
