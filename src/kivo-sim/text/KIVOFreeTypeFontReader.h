#ifndef KIVO_FREE_TYPE_FONT_READER_H
#define KIVO_FREE_TYPE_FONT_READER_H

#include "kivo-sim/text/KIVOFontReader.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

// Glyphs of TrueType and OpenType files through FreeType. The library and the
// face live only from OpenFont to CloseFont; the file is read through the
// engine's file functions, so fonts in mounted archives open too. Its bytes
// stay in memory between passes while the file stands unchanged: FreeType
// reads a face at random, and a deflated archive entry can only be read
// again from its start.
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
	bool MayStartKernPair(KIVOGlyph& glyph) override;
	bool SupportsKerning() override;
	void OpenFont(KIVOFont& font) override;
	void RasterizeGlyph(KIVOFont& font, KIVOGlyph& glyph) override;
	void SetFaceSize(float size) override;

	bool IsOpen() const { return mFace != nullptr; }
	int GetFaceHeight() const { return mFaceHeight; }

private:
	// Far beyond any real face; a larger file is refused, not held in memory.
	static constexpr uint64_t MAX_FACE_BYTES = 512ull << 20;

	// The file's bytes, read again only when its path, size or time changed.
	bool AffirmFaceBytes(const char* filename);
	// FreeType's index of the glyph, kept on the glyph for the face it was
	// asked of.
	FT_UInt GlyphIndex(KIVOGlyph& glyph);
	// The pairs a well-formed kerning table of the face lists: FreeType
	// kerns no others, so the rest are answered without asking it. Off for
	// a face whose kerning may come from anywhere else.
	void ListKernPairs();
	bool MayKernFrom(FT_UInt left) const;
	bool MayKern(FT_UInt left, FT_UInt right) const;

	FT_Library mLibrary = nullptr;
	FT_Face mFace = nullptr;
	int mFaceHeight = 0;
	std::vector<FT_Byte> mFaceBytes;
	std::string mFacePath;
	uint64_t mFaceSize = 0;
	int64_t mFaceTime = 0;
	// tells the faces read apart, process-wide, for the glyphs' indices
	uint32_t mFaceStamp = 0;
	uint32_t mKernStamp = 0;
	bool mKernListed = false;
	// left << 16 | right, sorted; and which glyphs start and end a pair
	std::vector<uint32_t> mKernPairs;
	std::vector<bool> mKernLefts;
	std::vector<bool> mKernRights;
};

#endif
