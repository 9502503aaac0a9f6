#ifndef KIVO_GLYPH_CACHE_H
#define KIVO_GLYPH_CACHE_H

#include "kivo-sim/text/KIVOGlyphCacheBase.h"
#include "kivo-sim/text/KIVOGlyphCachePage.h"
#include "qx-util/containers/QXLeanArray.h"

// Packs glyphs at run time into pages of 1024-wide image textures that grow
// in height as glyphs arrive. Cells are never given back.
class KIVOGlyphCache : public KIVOGlyphCacheBase {
public:
	KIVOGlyphCache();
	~KIVOGlyphCache() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOGlyphCache"; }
	static void RegisterLuaType();

	KIVOImage* GetGlyphImage(KIVOGlyph& glyph) override;
	KIVOTextureBase* GetGlyphTexture(KIVOGlyph& glyph) override;
	bool FillImage(KIVOImage& image) override;
	bool HasDynamicPages() override { return true; }
	void PackGlyph(KIVOFont& font, KIVOGlyph& glyph) override;
	void ReleaseGlyph(KIVOGlyph&) override {}
	void SetImage(KIVOFont&, KIVOImage&) override {}

	uint32_t GetPageCount() const { return mPages.Size(); }
	KIVOGlyphCachePage* GetPage(uint32_t index) { return index < mPages.Size() ? mPages[index] : nullptr; }

private:
	KIVOImageTexture* GetCanvas(const KIVOGlyph& glyph);

	QXLeanArray<KIVOGlyphCachePage*> mPages;
};

#endif
