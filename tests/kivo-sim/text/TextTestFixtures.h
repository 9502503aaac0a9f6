#ifndef TEXT_TEST_FIXTURES_H
#define TEXT_TEST_FIXTURES_H

#include "kivo-core/KIVODeserializer.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOSerializer.h"
#include "kivo-sim/gfx/KIVOImage.h"
#include "kivo-sim/text/KIVOFont.h"
#include "kivo-sim/text/KIVOGlyphCache.h"
#include "kivo-sim/text/KIVOGlyphSet.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// A reader that measures every glyph as a box of fixed size, kerns the pairs
// it is given, and journals the calls the font makes.
class FakeFontReader : public KIVOFontReader {
public:
	FakeFontReader() { SimpleRTTI<KIVOFontReader>(this); }

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<FakeFontReader>::Get(); }
	const char* TypeName() const override { return "FakeFontReader"; }
	static void RegisterLuaType() { KIVOLuaFactoryClass<FakeFontReader>::Get()->FinishRegistration(); }

	void CloseFont() override { mCalls.push_back("close"); }
	void GetFaceMetrics(KIVOGlyphSet& set) override {
		set.SetAscent(set.GetSize());
		set.SetHeight(set.GetSize() + 2);
	}
	bool GetPairKerning(KIVOGlyph& glyph, KIVOGlyph& next, KIVOKernVec& out) override {
		out.Init(0, 0);
		float x = 0;
		if (mKernAll) {
			x = -1;
		} else {
			auto found = mKerning.find({glyph.mCode, next.mCode});
			if (found == mKerning.end()) return false;
			x = found->second;
		}
		out.Init(x, 0);
		out.mName = next.mCode;
		return true;
	}
	bool SupportsKerning() override { return mSupportsKerning; }
	void OpenFont(KIVOFont&) override { mCalls.push_back("open"); }
	void RasterizeGlyph(KIVOFont& font, KIVOGlyph& glyph) override {
		glyph.mWidth = 5;
		glyph.mHeight = mSize + 2;
		glyph.mAdvanceX = 6;
		if (font.GetCache() && font.GetCache()->HasDynamicPages()) font.GetCache()->PackGlyph(font, glyph);
	}
	void SetFaceSize(float size) override {
		mSize = size;
		mCalls.push_back("size " + std::to_string(static_cast<int>(size)));
	}

	std::map<std::pair<uint32_t, uint32_t>, float> mKerning;
	bool mKernAll = false;
	bool mSupportsKerning = true;
	float mSize = 0;
	std::vector<std::string> mCalls;
};

// The codes of a glyph list, in list order.
inline std::vector<uint32_t> ListCodes(const KIVOGlyph* glyph) {
	std::vector<uint32_t> codes;
	for (; glyph; glyph = glyph->mNext) codes.push_back(glyph->mCode);
	return codes;
}

// The kerning entries of a glyph as (next code, x).
inline std::vector<std::pair<uint32_t, float>> KernEntries(const KIVOGlyph& glyph) {
	std::vector<std::pair<uint32_t, float>> entries;
	for (uint32_t i = 0; i < glyph.mKernTable.Size(); ++i) entries.push_back({glyph.mKernTable[i].mName, glyph.mKernTable[i].x});
	return entries;
}

// A glyph's cell, size, bearings, advance and page, as one line.
inline std::string DescribeGlyph(const KIVOGlyph& glyph) {
	std::ostringstream out;
	out << "cell " << glyph.mSrcX << "," << glyph.mSrcY << " size " << glyph.mWidth << "x" << glyph.mHeight << " bearing "
		<< glyph.mBearingX << "," << glyph.mBearingY << " advance " << glyph.mAdvanceX << " page " << static_cast<int32_t>(glyph.GetPageID());
	return out.str();
}

// The saved state of one font read into another, as a restored font gets it.
inline void CopyThroughSerializer(KIVOLuaState& state, KIVOFont& from, KIVOFont& to) {
	const int top = state.TopIndex();
	lua_newtable(state);
	KIVOSerializer serializer;
	from.WriteToSerializer(state, serializer);
	KIVODeserializer deserializer;
	to.ReadFromSerializer(state, deserializer);
	state.RestoreTop(top);
}

// A bitmap font page drawn as text, one string per row: '.' the background
// (white, transparent), 'M' a marker (red), 'N' another marker (blue), 'a'
// the background's white made opaque, '#' ink (black), 'g' faint ink (grey,
// alpha 1).
inline void DrawPage(KIVOImage& image, const std::vector<std::string>& rows) {
	image.InitBlank(static_cast<uint32_t>(rows[0].size()), static_cast<uint32_t>(rows.size()), QXPackedColor::RGBA_8888,
		ZKPixel::TRUECOLOR);
	const std::map<char, uint32_t> colors = {{'.', 0x00FFFFFF}, {'M', 0xFF0000FF}, {'N', 0xFFFF0000}, {'a', 0xFFFFFFFF}, {'#', 0xFF000000}, {'g', 0x01808080}};
	for (size_t y = 0; y < rows.size(); ++y) {
		for (size_t x = 0; x < rows[y].size(); ++x) image.SetColor32(static_cast<uint32_t>(x), static_cast<uint32_t>(y), colors.at(rows[y][x]));
	}
}

// The page as the bytes of a PNG file, written through a file at the path.
inline std::string WritePagePNG(const std::string& path, const std::vector<std::string>& rows) {
	KIVOImage image;
	DrawPage(image, rows);
	if (!image.WritePNG(path.c_str())) return std::string();
	std::ifstream in(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

#endif
