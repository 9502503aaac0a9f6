#ifndef KIVO_GLYPH_CACHE_BASE_H
#define KIVO_GLYPH_CACHE_BASE_H

#include "kivo-core/KIVOLuaObject.h"

#include <cstdint>

class KIVOFont;
class KIVOGlyph;
class KIVOImage;
class KIVOTextureBase;

// Where a font keeps its glyph images as textures: packed at run time or
// served from prepared pages.
class KIVOGlyphCacheBase : public virtual KIVOLuaObject {
public:
	KIVOGlyphCacheBase();

	const char* TypeName() const override { return "KIVOGlyphCacheBase"; }
	void FillInterfaceTable(KIVOLuaState& state) override;

	virtual KIVOImage* GetGlyphImage(KIVOGlyph& glyph) = 0;
	virtual KIVOTextureBase* GetGlyphTexture(KIVOGlyph& glyph) = 0;
	// Makes the image one of the whole cache; false when there is none.
	virtual bool FillImage(KIVOImage& image) = 0;
	// A new image of the whole cache, owned by the caller; null when there is none.
	KIVOImage* GetImage();
	virtual bool HasDynamicPages() = 0;
	virtual void PackGlyph(KIVOFont& font, KIVOGlyph& glyph) = 0;
	virtual void ReleaseGlyph(KIVOGlyph& glyph) = 0;
	virtual void SetImage(KIVOFont& font, KIVOImage& image) = 0;

	uint32_t GetColorFormat() const { return mColorFormat; }
	void SetColorFormat(uint32_t colorFormat) { mColorFormat = colorFormat; }

protected:
	uint32_t mColorFormat = 0;

private:
	static int _setColorFormat(lua_State* L);
};

#endif
