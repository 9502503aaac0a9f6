#include "kivo-sim/gfx/KIVOTexture.h"
#include "kivo-sim/sim/SimTestContext.h"
#include "kivo-sim/text/KIVOStaticGlyphCache.h"
#include "kivo-sim/text/TextTestFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

using ::testing::ElementsAreArray;

namespace {

// A script font without a cache, as "font".
class KIVOStaticGlyphCacheTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_EQ(mContext.Run("font = KIVOFont.new() font:setCache(nil)"), 0);
		mFont = GlobalObject<KIVOFont>("font");
		ASSERT_NE(mFont, nullptr);
	}

	KIVOStaticGlyphCache* Cache() { return mFont->GetCache() ? mFont->GetCache()->AsType<KIVOStaticGlyphCache>() : nullptr; }

	// The heights of the cache's textures, in slot order.
	std::vector<uint32_t> PageHeights() {
		std::vector<uint32_t> heights;
		for (uint32_t i = 0; Cache() && i < Cache()->GetTextureCount(); ++i) heights.push_back(Cache()->GetTexture(i)->GetImage().GetHeight());
		return heights;
	}

	// The cache's textures, held weakly by the Lua global "held".
	void HoldTexturesWeakly() {
		ASSERT_EQ(mContext.Run("held = setmetatable({}, { __mode = 'v' })"), 0);
		KIVOLuaState& state = mContext.State();
		const int top = state.TopIndex();
		lua_getglobal(state, "held");
		for (uint32_t i = 0; i < Cache()->GetTextureCount(); ++i) {
			Cache()->GetTexture(i)->PushToLua(state);
			lua_rawseti(state, -2, static_cast<int>(i + 1));
		}
		state.RestoreTop(top);
	}

	SimTestContext mContext;
	KIVOFont* mFont = nullptr;
};

} // namespace

TEST_F(KIVOStaticGlyphCacheTest, SetImageCutsTheImageIntoPagesAsTallAsItIsWide) {
	struct Case {
		uint32_t width, height;
		std::vector<uint32_t> pages;
	};
	const Case cases[] = {
		{1024, 1024, {1024}},
		{1024, 1100, {1024, 76}},
		{1024, 1536, {1024, 512}},
		{1024, 2048, {1024, 1024}},
		{16, 40, {16, 16, 8}},
		{1024, 0, {}},
		{0, 64, {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
		KIVOImage image;
		if (c.width && c.height) {
			ASSERT_TRUE(image.InitBlank(c.width, c.height, QXPackedColor::A_8, ZKPixel::TRUECOLOR));
			for (uint32_t y = 0; y < c.height; ++y) image.WritePixel(y % c.width, y, y % 251 + 1);
		}
		mFont->SetImage(&image);
		ASSERT_NE(Cache(), nullptr);
		EXPECT_THAT(PageHeights(), ElementsAreArray(c.pages));
		for (uint32_t i = 0; i < c.pages.size(); ++i) {
			const KIVOTexture* texture = Cache()->GetTexture(i);
			EXPECT_EQ(texture->GetImage().GetWidth(), c.width);
			EXPECT_EQ(texture->GetImage().GetColorFormat(), static_cast<uint32_t>(QXPackedColor::A_8));
			EXPECT_EQ(texture->GetMinFilter(), static_cast<uint32_t>(QGL_LINEAR));
			EXPECT_EQ(texture->GetMagFilter(), static_cast<uint32_t>(QGL_LINEAR));
			// the last row of the page is that row of the image
			const uint32_t row = i * c.width + c.pages[i] - 1;
			EXPECT_EQ(texture->GetImage().ReadPixel(row % c.width, c.pages[i] - 1), row % 251 + 1);
		}
	}
}

// setImage again lets the first textures go; the glyph lookups answer null
// beyond the slots and for empty ones.
TEST_F(KIVOStaticGlyphCacheTest, SetImageAgainReplacesAndUnpinsTheTextures) {
	ASSERT_EQ(mContext.Run("image = KIVOImage.new() image:init(64, 200) font:setImage(image)"), 0);
	KIVOStaticGlyphCache* cache = Cache();
	ASSERT_NE(cache, nullptr);
	EXPECT_EQ(cache->GetTextureCount(), 4u);
	HoldTexturesWeakly();
	ASSERT_EQ(mContext.Run("collectgarbage() assert(#held == 4) image:init(64, 64) font:setImage(image)\n"
						   "collectgarbage() collectgarbage() assert(next(held) == nil)"),
		0);
	EXPECT_EQ(Cache(), cache);
	EXPECT_EQ(cache->GetTextureCount(), 1u);

	KIVOGlyph glyph;
	glyph.SetPageID(0);
	EXPECT_EQ(mFont->GetGlyphTexture(glyph), cache->GetTexture(0));
	for (uint32_t page : {1u, 0xFFFFFFFFu}) {
		glyph.SetPageID(page);
		EXPECT_EQ(mFont->GetGlyphTexture(glyph), nullptr) << page;
	}
	ASSERT_TRUE(cache->ReserveTextures(3));
	glyph.SetPageID(2);
	EXPECT_EQ(mFont->GetGlyphTexture(glyph), nullptr);
	EXPECT_EQ(cache->GetGlyphImage(glyph), nullptr);
	EXPECT_EQ(cache->GetImage(), nullptr);

	// a static cache has no whole image and makes no glyphs
	ASSERT_EQ(mContext.Run("assert(font:getImage() == nil) font:preloadGlyphs('A', 12)"), 0);
	EXPECT_TRUE(mFont->mGlyphSets.empty());
}

// setImage makes a static cache only for a font without one: a dynamic
// cache (which every new script font gets at start-up) takes no image.
TEST_F(KIVOStaticGlyphCacheTest, SetImageKeepsACacheTheFontHas) {
	ASSERT_EQ(mContext.Run("cache = KIVOGlyphCache.new() font:setCache(cache) image = KIVOImage.new() image:init(64, 64)\n"
						   "font:setImage(image) font:setImage(42) font:setImage()"),
		0);
	EXPECT_EQ(mFont->GetCache(), GlobalObject<KIVOGlyphCache>("cache"));
	// not an image: a cache is made, with nothing in it
	ASSERT_EQ(mContext.Run("font:setCache(nil) font:setImage(KIVOTexture.new())"), 0);
	ASSERT_NE(Cache(), nullptr);
	EXPECT_EQ(Cache()->GetTextureCount(), 0u);
}

// The cache's image saved with the font brings the glyphs back on the same
// pixels: page i of the glyphs is texture i.
TEST_F(KIVOStaticGlyphCacheTest, ASerializedFontReadBackDrawsFromItsSavedImage) {
	FakeFontReader::RegisterLuaType();
	ASSERT_EQ(mContext.Run("saved = KIVOFont.new() saved:setReader(FakeFontReader.new()) saved:setCache(KIVOGlyphCache.new())\n"
						   "saved:preloadGlyphs('AB', 12) saved:preloadGlyphs('C', 600) saved:preloadGlyphs('D', 601) image = saved:getImage()"),
		0);
	KIVOFont* saved = GlobalObject<KIVOFont>("saved");
	KIVOImage* image = GlobalObject<KIVOImage>("image");
	ASSERT_TRUE(saved && image);
	ASSERT_EQ(image->GetWidth(), 1024u);
	ASSERT_EQ(image->GetHeight(), 2048u);
	// mark each glyph's cell so the pages can be told apart
	for (auto& entry : saved->mGlyphSets) {
		for (KIVOGlyph* glyph = entry.second.mGlyphs; glyph; glyph = glyph->mNext) {
			image->WritePixel(glyph->mSrcX, glyph->GetPageID() * 1024 + glyph->mSrcY, glyph->mCode);
		}
	}

	CopyThroughSerializer(mContext.State(), *saved, *mFont);
	ASSERT_EQ(mContext.Run("font:setImage(image)"), 0);

	const std::pair<uint32_t, float> glyphs[] = {{'A', 12}, {'B', 12}, {'C', 600}, {'D', 601}};
	for (const auto& [code, size] : glyphs) {
		KIVOGlyphSet* set = mFont->FindGlyphSet(size);
		ASSERT_NE(set, nullptr);
		KIVOGlyph& glyph = set->GetGlyph(code);
		const KIVOTexture* texture = Cache()->GetTexture(glyph.GetPageID());
		ASSERT_NE(texture, nullptr) << code;
		EXPECT_EQ(mFont->GetGlyphTexture(glyph), texture);
		EXPECT_EQ(texture->GetImage().ReadPixel(glyph.mSrcX, glyph.mSrcY), code);
	}
	EXPECT_EQ(mFont->FindGlyphSet(601)->GetGlyph('D').GetPageID(), 1u);
}
