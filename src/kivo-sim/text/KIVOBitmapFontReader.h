#ifndef KIVO_BITMAP_FONT_READER_H
#define KIVO_BITMAP_FONT_READER_H

#include "kivo-sim/text/KIVOBitmapFontPage.h"
#include "kivo-sim/text/KIVOFontReader.h"
#include "qx-util/containers/STLContainers.h"

// Glyphs cut from prepared page pictures, one page per size. No kerning; with
// a dynamic cache each glyph's pixels are copied into the cache.
class KIVOBitmapFontReader : public KIVOFontReader {
public:
	KIVOBitmapFontReader();

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOBitmapFontReader"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void CloseFont() override {}
	void GetFaceMetrics(KIVOGlyphSet& set) override;
	bool GetPairKerning(KIVOGlyph& glyph, KIVOGlyph& next, KIVOKernVec& out) override;
	bool SupportsKerning() override { return false; }
	void OpenFont(KIVOFont&) override {}
	void RasterizeGlyph(KIVOFont& font, KIVOGlyph& glyph) override;
	void SetFaceSize(float size) override;

	void LoadPage(const char* filename, float size, const char* charCodes);
	KIVOBitmapFontPage* FindPage(float size);

private:
	static int _loadPage(lua_State* L);

	STLMap<float, KIVOBitmapFontPage> mPages;
	KIVOBitmapFontPage* mCurrentPage = nullptr;
};

#endif
