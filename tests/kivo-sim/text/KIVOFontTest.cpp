#include "kivo-sim/sim/SimTestContext.h"
#include "kivo-sim/text/TextTestFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

// A script font with a fake reader and a dynamic cache, as "font", "reader" and "cache".
class KIVOFontTest : public ::testing::Test {
protected:
	void SetUp() override {
		FakeFontReader::RegisterLuaType();
		ASSERT_EQ(mContext.Run("font = KIVOFont.new() reader = FakeFontReader.new() cache = KIVOGlyphCache.new()\n"
							   "font:setReader(reader) font:setCache(cache)"), 0);
		mFont = GlobalObject<KIVOFont>("font");
		mReader = GlobalObject<FakeFontReader>("reader");
		ASSERT_TRUE(mFont && mReader);
	}

	SimTestContext mContext;
	KIVOFont* mFont = nullptr;
	FakeFontReader* mReader = nullptr;
};

} // namespace

TEST_F(KIVOFontTest, FindGlyphSetTakesTheExactTheDefaultOrTheNearestSize) {
	EXPECT_EQ(mFont->FindGlyphSet(0), nullptr);
	EXPECT_EQ(mFont->FindGlyphSet(15), nullptr);
	mFont->AffirmGlyphSet(10);
	mFont->AffirmGlyphSet(20);
	EXPECT_EQ(mFont->GetDefaultSize(), 10);
	const std::pair<float, float> cases[] = {{15, 10}, {16, 20}, {-5, 10}, {20, 20}, {0, 10}, {25, 20}};
	for (const auto& c : cases) {
		KIVOGlyphSet* set = mFont->FindGlyphSet(c.first);
		ASSERT_NE(set, nullptr) << c.first;
		EXPECT_EQ(set->GetSize(), c.second) << c.first;
	}
	// size 0 stands for the default size, whose set is made when missing
	mFont->SetDefaultSize(24);
	KIVOGlyphSet* set = mFont->FindGlyphSet(0);
	ASSERT_NE(set, nullptr);
	EXPECT_EQ(set->GetHeight(), 0);
	EXPECT_EQ(mFont->mGlyphSets.count(24.0f), 1u);
}

// The reader opens the file only at the first draw: load is where a missing
// one can be named. The font keeps the file it had.
TEST_F(KIVOFontTest, LoadingAMissingFileNamesItAndKeepsTheFileBefore) {
	const char* const dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
	EXPECT_EQ(mContext.RunCaptured(std::string("font:load('") + dejaVu + "') print(font:getFilename())"), std::string(dejaVu) + "\n");
	const std::string missing = mContext.RunCaptured("font:load('/no/such/font.ttf') print(font:getFilename())");
	EXPECT_NE(missing.find("File not found: /no/such/font.ttf\n"), std::string::npos) << missing;
	EXPECT_NE(missing.find(std::string(dejaVu) + "\n"), std::string::npos) << missing;
}

TEST_F(KIVOFontTest, PreloadRendersPendingGlyphsOnceInOnePass) {
	ASSERT_EQ(mContext.Run("font:preloadGlyphs('AB', 12)"), 0);
	KIVOGlyphSet* set = mFont->FindGlyphSet(12);
	ASSERT_NE(set, nullptr);
	EXPECT_EQ(set->mPending, nullptr);
	// pending B, A: each moves onto the head of the ready list in turn
	EXPECT_THAT(ListCodes(set->mGlyphs), ElementsAre(65u, 66u));
	EXPECT_EQ(set->GetHeight(), 14);
	for (uint32_t code : {65u, 66u}) {
		EXPECT_EQ(set->GetGlyph(code).mWidth, 5) << code;
		EXPECT_EQ(set->GetGlyph(code).GetPageID(), 0u) << code;
	}
	EXPECT_THAT(mReader->mCalls, ElementsAre("open", "size 12", "close"));

	mReader->mCalls.clear();
	ASSERT_EQ(mContext.Run("font:preloadGlyphs('AB', 12)"), 0);
	EXPECT_TRUE(mReader->mCalls.empty());
	EXPECT_EQ(set->mGlyphMap.size(), 2u);

	// points x dpi / 72, and a second size in the same pass
	ASSERT_EQ(mContext.Run("font:preloadGlyphs('\\195\\169', 6, 144) font:preloadGlyphs('A', 20)"), 0);
	ASSERT_NE(mFont->FindGlyphSet(12), nullptr);
	EXPECT_THAT(ListCodes(mFont->FindGlyphSet(12)->mGlyphs), ElementsAre(0xE9u, 65u, 66u));
	EXPECT_EQ(mFont->mGlyphSets.size(), 2u);
}

TEST_F(KIVOFontTest, NoGlyphsAreMadeWithoutADynamicCacheOrRenderedWithoutAReader) {
	ASSERT_EQ(mContext.Run("font:setCache(nil) font:preloadGlyphs('A', 12)"), 0);
	EXPECT_TRUE(mFont->mGlyphSets.empty());
	ASSERT_EQ(mContext.Run("font:setCache(cache) font:setReader(nil) font:preloadGlyphs('A', 12)"), 0);
	ASSERT_NE(mFont->FindGlyphSet(12), nullptr);
	EXPECT_THAT(ListCodes(mFont->FindGlyphSet(12)->mPending), ElementsAre(65u));
	EXPECT_TRUE(mReader->mCalls.empty());
}

TEST_F(KIVOFontTest, KerningIsBuiltBothWaysForGlyphsPreloadedApart) {
	mReader->mKerning = {{{65, 86}, -2}, {{86, 65}, -3}, {{86, 86}, -1}};
	ASSERT_EQ(mContext.Run("font:preloadGlyphs('A', 12) font:preloadGlyphs('V', 12)"), 0);
	KIVOGlyphSet& set = *mFont->FindGlyphSet(12);
	EXPECT_THAT(KernEntries(set.GetGlyph(65)), ElementsAre(Pair(86u, -2)));
	EXPECT_THAT(KernEntries(set.GetGlyph(86)), ElementsAre(Pair(65u, -3), Pair(86u, -1)));

	// an entry that is there already is not asked for again
	ASSERT_EQ(mContext.Run("font:preloadGlyphs('W', 12)"), 0);
	EXPECT_THAT(KernEntries(set.GetGlyph(65)), ElementsAre(Pair(86u, -2)));
}

TEST_F(KIVOFontTest, WithoutAutoloadKerningOnlyARebuildMakesTables) {
	mReader->mKerning = {{{65, 86}, -2}, {{86, 65}, -3}};
	ASSERT_EQ(mContext.Run("font:setFlags(0) font:preloadGlyphs('AV', 12) font:preloadGlyphs('AV', 20)"), 0);
	KIVOGlyphSet& small = *mFont->FindGlyphSet(12);
	KIVOGlyphSet& large = *mFont->FindGlyphSet(20);
	EXPECT_TRUE(KernEntries(small.GetGlyph(65)).empty());

	mReader->mCalls.clear();
	ASSERT_EQ(mContext.Run("font:rebuildKerningTables(7)"), 0); // no such size
	EXPECT_TRUE(mReader->mCalls.empty());
	ASSERT_EQ(mContext.Run("font:rebuildKerningTables(12)"), 0);
	EXPECT_THAT(KernEntries(small.GetGlyph(65)), ElementsAre(Pair(86u, -2)));
	EXPECT_TRUE(KernEntries(large.GetGlyph(86)).empty());
	ASSERT_EQ(mContext.Run("font:rebuildKerningTables()"), 0);
	EXPECT_THAT(KernEntries(large.GetGlyph(86)), ElementsAre(Pair(65u, -3)));
	EXPECT_THAT(mReader->mCalls, ElementsAre("open", "size 12", "close", "open", "size 12", "size 20", "close"));
}

TEST_F(KIVOFontTest, OneKerningBuildKeepsTheFirst512EntriesOfAGlyph) {
	mReader->mKernAll = true;
	mFont->AffirmGlyph(12, 1);
	mFont->RenderPendingGlyphs();
	for (uint32_t code = 2; code < 702; ++code) mFont->AffirmGlyph(12, code);
	mFont->RenderPendingGlyphs();
	KIVOGlyphSet& set = *mFont->FindGlyphSet(12);
	// the ready glyph keeps its own entry and gains 512 of the 700 new ones,
	// in list order (newest first)
	ASSERT_EQ(set.GetGlyph(1).mKernTable.Size(), 513u);
	EXPECT_EQ(set.GetGlyph(1).mKernTable[1].mName, 701u);
	// a new glyph: the ready glyph first, then the new ones
	ASSERT_EQ(set.GetGlyph(2).mKernTable.Size(), 512u);
	EXPECT_EQ(set.GetGlyph(2).mKernTable[0].mName, 1u);
	EXPECT_EQ(set.GetGlyph(2).mKernTable[1].mName, 701u);

	mFont->RebuildKerning();
	EXPECT_EQ(set.GetGlyph(2).mKernTable.Size(), 512u);
}

TEST_F(KIVOFontTest, ASerializedFontReadsBackWithRenderedGlyphsReady) {
	ASSERT_EQ(mContext.Run("font:load('/no/such/font.ttf') font:setDefaultSize(10) font:preloadGlyphs('AB', 12)\n"
						   "font:preloadGlyphs('C', 20)"), 0);
	EXPECT_STREQ(mFont->GetFilename(), "");
	mFont->FindGlyphSet(20)->EditGlyph(68); // affirmed, never rendered

	KIVOFont copy;
	CopyThroughSerializer(mContext.State(), *mFont, copy);

	EXPECT_EQ(copy.GetDefaultSize(), 10);
	EXPECT_EQ(copy.GetCache(), nullptr);
	EXPECT_EQ(copy.GetReader(), nullptr);
	ASSERT_EQ(copy.mGlyphSets.size(), 2u);
	EXPECT_THAT(ListCodes(copy.FindGlyphSet(12)->mGlyphs), ElementsAre(66u, 65u)); // descending code order
	EXPECT_THAT(ListCodes(copy.FindGlyphSet(20)->mGlyphs), ElementsAre(67u));
	EXPECT_THAT(ListCodes(copy.FindGlyphSet(20)->mPending), ElementsAre(68u));
	EXPECT_EQ(copy.FindGlyphSet(12)->GetGlyph(65).mWidth, 5);
	EXPECT_EQ(copy.GetGlyphTexture(copy.FindGlyphSet(12)->GetGlyph(65)), nullptr);
}

// A saved kerning table is read up to its first hole. A table with entries
// at 1, 2, 4, ... 2^24 has a Lua length of 2^24: sized by that, 25 entries
// cost 200 MB and 16 million lookups (and 12 GB at 2^30).
TEST_F(KIVOFontTest, ASparseSavedKerningTableReadsUpToItsFirstHole) {
	// written as a saved table is, all keys in one constructor (no array part)
	ASSERT_EQ(mContext.Run("local entries = {}\n"
						   "for i = 0, 24 do entries[#entries + 1] = ('[%d] = { mName = %d, mX = -1, mY = 0 }'):format(2 ^ i, i + 66) end\n"
						   "saved = { mCode = 65, mKernTable = loadstring('return {' .. table.concat(entries, ',') .. '}')() }\n"
						   "assert(#saved.mKernTable == 2 ^ 24)"),
		0);
	KIVOLuaState& state = mContext.State();
	const int top = state.TopIndex();
	lua_getglobal(state, "saved");
	KIVOGlyph glyph;
	glyph.ReadFromSerializer(state);
	state.RestoreTop(top);
	EXPECT_EQ(glyph.mCode, 65u);
	ASSERT_EQ(glyph.mKernTable.Size(), 2u);
	EXPECT_EQ(glyph.mKernTable[0].mName, 66u);
	EXPECT_EQ(glyph.mKernTable[1].mName, 67u);
	EXPECT_EQ(glyph.GetKerning(67).x, -1);
}

// Finalizers called by hand on the cache and reader a font holds, in either
// teardown order: the font keeps using them until it lets them go.
TEST_F(KIVOFontTest, HandCalledFinalizersLeaveTheFontsCacheAndReaderWhole) {
	EXPECT_EQ(mContext.Run("getmetatable(cache).__gc(cache) getmetatable(reader).__gc(reader)\n"
						   "cache, reader = nil, nil collectgarbage() collectgarbage()\n"
						   "font:preloadGlyphs('AB', 12) local image = font:getImage()\n"
						   "font:setCache(nil) font:preloadGlyphs('C', 12) font:setReader(nil)\n"
						   "getmetatable(font).__gc(font) pcall(font.preloadGlyphs, font, 'D', 12)\n"
						   "font = nil collectgarbage() collectgarbage()"),
		0);
}

// A size that is no number makes no glyph set: as a key among the sizes it
// compares equal to every one, and took over the set of another size.
TEST_F(KIVOFontTest, ANaNSizeMakesNoGlyphSetAndTouchesNone) {
	ASSERT_EQ(mContext.Run("font:preloadGlyphs('A', 12) font:preloadGlyphs('B', 0 / 0) font:preloadGlyphs('C', 12, 0 / 0)\n"
						   "font:preloadGlyphs('D', 20)"),
		0);
	ASSERT_EQ(mFont->mGlyphSets.size(), 2u);
	EXPECT_EQ(mFont->FindGlyphSet(12)->GetSize(), 12);
	EXPECT_THAT(ListCodes(mFont->FindGlyphSet(12)->mGlyphs), ElementsAre(65u));
	EXPECT_THAT(ListCodes(mFont->FindGlyphSet(20)->mGlyphs), ElementsAre(68u));
}
