#include "kivo-sim/text/KIVOBitmapFontReader.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/text/KIVOFont.h"
#include "kivo-sim/text/KIVOGlyphCacheBase.h"
#include "kivo-sim/text/KIVOGlyphSet.h"

#include <cmath>

KIVOBitmapFontReader::KIVOBitmapFontReader() {
	BeginRTTI<KIVOBitmapFontReader>(this);
	ExtendRTTI<KIVOFontReader>(this);
	EndRTTI();
}

KIVOLuaClass* KIVOBitmapFontReader::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOBitmapFontReader>::Get();
}

void KIVOBitmapFontReader::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOBitmapFontReader>::Get();
}

void KIVOBitmapFontReader::FillInterfaceTable(KIVOLuaState& state) {
	KIVOFontReader::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"loadPage", _loadPage},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOBitmapFontReader::LoadPage(const char* filename, float size, const char* charCodes) {
	// NaN is no key among the sizes: it compares equal to every one of them
	if (std::isnan(size)) return;
	mPages[size].Load(filename, charCodes);
}

KIVOBitmapFontPage* KIVOBitmapFontReader::FindPage(float size) {
	auto found = mPages.find(size);
	return found == mPages.end() ? nullptr : &found->second;
}

// A size without a page leaves the set's metrics as they are.
void KIVOBitmapFontReader::GetFaceMetrics(KIVOGlyphSet& set) {
	if (!mCurrentPage) return;
	set.SetAscent(static_cast<float>(mCurrentPage->mAscent));
	set.SetHeight(static_cast<float>(mCurrentPage->mHeight));
}

bool KIVOBitmapFontReader::GetPairKerning(KIVOGlyph&, KIVOGlyph&, KIVOKernVec& out) {
	out.Init(0, 0);
	return false;
}

void KIVOBitmapFontReader::SetFaceSize(float size) {
	mCurrentPage = FindPage(size);
}

void KIVOBitmapFontReader::RasterizeGlyph(KIVOFont& font, KIVOGlyph& glyph) {
	if (!mCurrentPage) return;
	KIVOGlyphCacheBase* cache = font.GetCache();
	const bool dynamic = cache && cache->HasDynamicPages();
	auto found = mCurrentPage->mGlyphs.find(glyph.mCode);
	if (found == mCurrentPage->mGlyphs.end()) return;
	const KIVOBitmapGlyph& source = found->second;

	const int width = source.mSrcRect.xMax - source.mSrcRect.xMin;
	const int height = source.mSrcRect.yMax - source.mSrcRect.yMin;
	glyph.mWidth = static_cast<float>(width);
	glyph.mHeight = static_cast<float>(height);
	glyph.mAdvanceX = static_cast<float>(width);
	glyph.mBearingX = 0;
	glyph.mBearingY = static_cast<float>(source.mBase);
	// a blank cell keeps its width as its advance and draws nothing
	if (source.mIsBlank) {
		glyph.mWidth = 0;
		return;
	}
	if (!dynamic) return;

	cache->PackGlyph(font, glyph);
	KIVOImage* image = cache->GetGlyphImage(glyph);
	if (!image) return;
	const KIVOImage& page = mCurrentPage->mImage;
	if ((image->GetPixelFormat() == page.GetPixelFormat()) && (image->GetColorFormat() == page.GetColorFormat())) {
		image->CopyBitsFrom(page, source.mSrcRect.xMin, source.mSrcRect.yMin, static_cast<int>(glyph.mSrcX),
			static_cast<int>(glyph.mSrcY), width, height);
		return;
	}
	// Pages in another format are converted pixel by pixel: a cache in the
	// default alpha format takes the glyphs' alpha, as it does a vector
	// font's coverage. (Pages in that format have no markers to find cells by,
	// so without this a default cache could never show a bitmap glyph.)
	const uint32_t left = static_cast<uint32_t>(source.mSrcRect.xMin);
	const uint32_t top = static_cast<uint32_t>(source.mSrcRect.yMin);
	for (uint32_t y = 0; y < static_cast<uint32_t>(height); ++y) {
		for (uint32_t x = 0; x < static_cast<uint32_t>(width); ++x) {
			image->SetColor32(glyph.mSrcX + x, glyph.mSrcY + y, page.GetColor32(left + x, top + y));
		}
	}
}

int KIVOBitmapFontReader::_loadPage(lua_State* L) {
	KIVOLuaState state(L);
	KIVOBitmapFontReader* self = KIVOLogMgr::LuaSetup<KIVOBitmapFontReader>(state, "USSN");
	if (!self) return 0;
	const float size = KIVOFont::NativeSize(state.ReadValue<float>(4, 0), state.ReadValue<float>(5, 72));
	self->LoadPage(state.ReadValue<const char*>(2, ""), size, state.ReadValue<const char*>(3, ""));
	return 0;
}
