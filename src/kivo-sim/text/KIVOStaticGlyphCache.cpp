/*
 * Serves ready-made glyph textures by slot number. Slots are filled either one at a time, with
 * ReserveTextures and then SetTexture, or all at once by SetImage, which cuts a tall image into
 * pages. Each filled slot pins its texture, and ClearTextures drops the pins; both ways of filling
 * start with it, so the old textures go even when the new table cannot be had.
 */
#include "kivo-sim/text/KIVOStaticGlyphCache.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOTexture.h"
#include "kivo-sim/text/KIVOFont.h"
#include "kivo-sim/text/KIVOGlyph.h"

#include <algorithm>
#include <climits>

KIVOStaticGlyphCache::KIVOStaticGlyphCache() {
	BeginRTTI<KIVOStaticGlyphCache>(this);
	ExtendRTTI<KIVOGlyphCacheBase>(this);
	EndRTTI();
}

KIVOStaticGlyphCache::~KIVOStaticGlyphCache() {
	ClearTextures();
}

KIVOLuaClass* KIVOStaticGlyphCache::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOStaticGlyphCache>::Get();
}

void KIVOStaticGlyphCache::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOStaticGlyphCache>::Get();
}

KIVOTextureBase* KIVOStaticGlyphCache::GetGlyphTexture(KIVOGlyph& glyph) {
	return GetTexture(glyph.GetPageID());
}

void KIVOStaticGlyphCache::ClearTextures() {
	for (uint32_t i = 0; i < mTextures.Size(); ++i) UnpinObject(mTextures[i]);
	mTextures.Clear();
}

bool KIVOStaticGlyphCache::ReserveTextures(uint32_t count) {
	ClearTextures();
	if (count > MAX_TEXTURES || !mTextures.Init(count)) return false;
	// SetTexture reads a slot's old value before replacing it, so the slots must start out null.
	mTextures.Fill(nullptr);
	return true;
}

void KIVOStaticGlyphCache::SetTexture(uint32_t slot, KIVOTexture* texture) {
	if (slot >= mTextures.Size() || mTextures[slot] == texture) return;
	// the new one is pinned first: the old one may be all that keeps it alive
	PinObject(texture);
	UnpinObject(mTextures[slot]);
	mTextures[slot] = texture;
}

void KIVOStaticGlyphCache::SetImage(KIVOFont& font, KIVOImage& image) {
	ClearTextures();
	const uint64_t width = image.GetWidth();
	const uint64_t height = image.GetHeight();
	// A zero width would divide by zero below, and the rectangles handed to InitFromImageRect are
	// in int.
	if (!width || !height || width > static_cast<uint64_t>(INT_MAX) || height > static_cast<uint64_t>(INT_MAX)) return;
	// pages as tall as the image is wide, the last one what is left
	const uint64_t pages = (height + width - 1) / width;
	// An image 256 wide and 600 high gives (600 + 255) / 256 = 3 pages, with tops at 0, 256 and
	// 512 and heights of 256, 256 and 88.
	if (!mTextures.Init(static_cast<uint32_t>(pages))) return;
	mTextures.Fill(nullptr);
	for (uint64_t i = 0; i < pages; ++i) {
		const uint64_t top = i * width;
		// held by its slot before it is filled: holding can raise
		KIVOTexture* texture =
			MakeHeld<KIVOTexture>([this, i](KIVOTexture* made) { SetTexture(static_cast<uint32_t>(i), made); });
		texture->InitFromImageRect(image, 0, static_cast<int>(top), static_cast<int>(width),
			static_cast<int>(std::min(width, height - top)), font.GetFilename());
		texture->SetFilterModes(QGL_LINEAR, QGL_LINEAR);
	}
}
