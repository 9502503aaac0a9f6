#ifndef KIVO_FREE_TYPE_FONT_READER_H
#define KIVO_FREE_TYPE_FONT_READER_H

#include "kivo-sim/text/KIVOFontReader.h"

#include <ft2build.h>
#include FT_FREETYPE_H

// Glyphs of TrueType and OpenType files through FreeType. The library and the
// face live only from OpenFont to CloseFont; the file is read through the
// engine's file functions, so fonts in mounted archives open too.
class KIVOFreeTypeFontReader : public KIVOFontReader {
public:
	KIVOFreeTypeFontReader();
	~KIVOFreeTypeFontReader() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOFreeTypeFontReader"; }
	static void RegisterLuaType();

	void CloseFont() override;
	void GetFaceMetrics(KIVOGlyphSet& set) override;
	bool GetPairKerning(KIVOGlyph& glyph, KIVOGlyph& next, KIVOKernVec& out) override;
	bool SupportsKerning() override;
	void OpenFont(KIVOFont& font) override;
	void RasterizeGlyph(KIVOFont& font, KIVOGlyph& glyph) override;
	void SetFaceSize(float size) override;

	bool IsOpen() const { return mFace != nullptr; }
	int GetFaceHeight() const { return mFaceHeight; }

private:
	FT_Library mLibrary = nullptr;
	FT_Face mFace = nullptr;
	int mFaceHeight = 0;
	FT_StreamRec mStream {};
};

#endif
