#ifndef KIVO_FONT_READER_H
#define KIVO_FONT_READER_H

#include "kivo-core/KIVOLuaObject.h"

class KIVOFont;
class KIVOGlyph;
class KIVOGlyphSet;
class KIVOKernVec;

// Where a font's glyph shapes and metrics come from. The font opens the
// reader once per rendering pass, selects each size before asking about it,
// and closes it at the end.
class KIVOFontReader : public virtual KIVOLuaObject {
public:
	KIVOFontReader();

	const char* TypeName() const override { return "KIVOFontReader"; }

	virtual void CloseFont() = 0;
	virtual void GetFaceMetrics(KIVOGlyphSet& set) = 0;
	virtual bool GetPairKerning(KIVOGlyph& glyph, KIVOGlyph& next, KIVOKernVec& out) = 0;
	// False when no pair starting with the glyph can kern: kerning builds
	// then ask no pair of it.
	virtual bool MayStartKernPair(KIVOGlyph&) { return true; }
	virtual bool SupportsKerning() = 0;
	virtual void OpenFont(KIVOFont& font) = 0;
	virtual void RasterizeGlyph(KIVOFont& font, KIVOGlyph& glyph) = 0;
	virtual void SetFaceSize(float size) = 0;
};

#endif
