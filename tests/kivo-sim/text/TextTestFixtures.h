#ifndef TEXT_TEST_FIXTURES_H
#define TEXT_TEST_FIXTURES_H

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/text/KIVOFont.h"
#include "kivo-sim/text/KIVOGlyphCache.h"
#include "kivo-sim/text/KIVOGlyphSet.h"

#include <map>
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

#endif
