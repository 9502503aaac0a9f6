#ifndef KIVO_STATIC_GLYPH_CACHE_H
#define KIVO_STATIC_GLYPH_CACHE_H

#include "kivo-sim/text/KIVOGlyphCacheBase.h"
#include "qx-util/containers/QXLeanArray.h"

class KIVOTexture;

// The cache of a font whose glyph images exist already: one texture per page,
// from a descriptor's page files or cut from one saved cache image. A glyph's
// page id is its slot here. It packs and renders nothing.
class KIVOStaticGlyphCache : public KIVOGlyphCacheBase {
public:
	// the most slots a descriptor may ask for
	static constexpr uint32_t MAX_TEXTURES = 65535;

	KIVOStaticGlyphCache();
	~KIVOStaticGlyphCache() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOStaticGlyphCache"; }
	static void RegisterLuaType();

	KIVOImage* GetGlyphImage(KIVOGlyph&) override { return nullptr; }
	// Null for an empty slot or a page id beyond the slots.
	KIVOTextureBase* GetGlyphTexture(KIVOGlyph& glyph) override;
	bool FillImage(KIVOImage&) override { return false; }
	bool HasDynamicPages() override { return false; }
	void PackGlyph(KIVOFont&, KIVOGlyph&) override {}
	void ReleaseGlyph(KIVOGlyph&) override {}
	void SetImage(KIVOFont& font, KIVOImage& image) override;

	void ClearTextures();
	// n empty slots; above MAX_TEXTURES, or when they cannot be had, none
	// (and false).
	bool ReserveTextures(uint32_t count);
	// Slots outside the table are passed over.
	void SetTexture(uint32_t slot, KIVOTexture* texture);

	uint32_t GetTextureCount() const { return mTextures.Size(); }
	KIVOTexture* GetTexture(uint32_t slot) const { return slot < mTextures.Size() ? mTextures[slot] : nullptr; }

private:
	QXLeanArray<KIVOTexture*> mTextures;
};

#endif
