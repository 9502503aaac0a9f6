#include "kivo-sim/sim/SimTestContext.h"
#include "kivo-sim/text/KIVOBitmapFontReader.h"
#include "kivo-sim/text/TextTestFixtures.h"
#include "qx-util/color/QXPackedColor.h"
#include "qx-util/FileFixtures.h"
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/ZipFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

// A box, its baseline offset and whether it is blank, as one line.
std::string Describe(const KIVOBitmapGlyph& glyph) {
	std::ostringstream out;
	out << (glyph.mIsBlank ? "blank " : "") << glyph.mSrcRect.xMin << "," << glyph.mSrcRect.yMin << "-" << glyph.mSrcRect.xMax << ","
		<< glyph.mSrcRect.yMax << " base " << glyph.mBase;
	return out.str();
}

std::string Describe(const KIVOBitmapFontPage& page) {
	std::ostringstream out;
	out << "ascent " << page.mAscent << " height " << page.mHeight;
	for (const auto& entry : page.mGlyphs) out << "; " << static_cast<char>(entry.first) << " " << Describe(entry.second);
	return out.str();
}

// Two cells sharing the marker between them, on the baseline row 3.
const std::vector<std::string> kTwoCells = {
	"..........",
	"..M...M...",
	"...##.....",
	"MM.##M..#M",
	"..........",
	"..M...M...",
};

// A script font with a bitmap reader and a dynamic cache, as "font", "reader" and "cache".
class KIVOBitmapFontReaderTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_EQ(mContext.Run("font = KIVOFont.new() reader = KIVOBitmapFontReader.new() cache = KIVOGlyphCache.new()\n"
							   "font:setReader(reader) font:setCache(cache)"),
			0);
		mFont = GlobalObject<KIVOFont>("font");
		mReader = GlobalObject<KIVOBitmapFontReader>("reader");
		ASSERT_TRUE(mFont && mReader);
	}

	std::string Page(const std::vector<std::string>& rows) {
		const std::string path = mDir.Path() + "page" + std::to_string(++mPages) + ".png";
		EXPECT_FALSE(WritePagePNG(path, rows).empty());
		return path;
	}

	SimTestContext mContext;
	TempDir mDir;
	int mPages = 0;
	KIVOFont* mFont = nullptr;
	KIVOBitmapFontReader* mReader = nullptr;
};

} // namespace

TEST_F(KIVOBitmapFontReaderTest, PagesAreScannedForMarkedCellsAndTheirInk) {
	struct Case {
		const char* name;
		std::vector<std::string> rows;
		const char* codes;
		const char* expected;
	};
	const Case cases[] = {
		{"a marker shared by two cells", kTwoCells, "AB", "ascent 1 height 2; A 3,2-5,4 base 1; B 8,3-9,4 base 0"},
		{"a string shorter than the cells", kTwoCells, "A", "ascent 1 height 2; A 3,2-5,4 base 1"},
		{"a string longer than the cells", kTwoCells, "ABC", "ascent 1 height 2; A 3,2-5,4 base 1; B 8,3-9,4 base 0"},
		// white made opaque has the background's RGB: no baseline row
		{"a row marker differing only in alpha", {"..........", "..M...M...", "...##.....", "aM.##M..#M", "..........", "..M...M..."}, "AB",
			"ascent 0 height 0"},
		// the first cell's top marker is in row 0, so the second cell takes A
		{"a top marker in row 0", {"..M.......", "...#..M...", "MM.#.M.#.M", "..M...M..."}, "AB", "ascent 0 height 1; A 7,2-8,3 base 0"},
		{"a blank cell", {"..........", "..M.......", "..........", "MM...M....", "..M......."}, "A", "ascent 0 height 0; A blank 2,2-5,4 base 1"},
		// ink of any alpha but 0 counts
		{"faint ink", {"..........", "..M.......", "...g......", "MM...M....", "..M......."}, "A", "ascent 1 height 1; A 3,2-4,3 base 1"},
		// an underscore: its ink starts below the baseline and raises no ascent
		{"ink below the baseline", {"..........", "..M.......", "MM...M....", "...##.....", "..M......."}, "_",
			"ascent 0 height 1; _ 3,3-5,4 base -1"},
		{"a marker run", {"..........", "..MM......", "...#......", "MMMM#M....", "..MM......"}, "AB", "ascent 0 height 0"},
		{"no bottom marker", {"..........", "..M.......", "...#......", "MM.#.M...."}, "A", "ascent 0 height 0"},
		// each baseline's cell is bounded by markers of its own colour only;
		// the red markers inside the blue row's cell are ink there
		{"two marker colours", {"......", "..N...", "..M...", "..#...", "MM.M..", "NN.N..", "..M...", "..N..."}, "AB",
			"ascent 3 height 5; A 2,3-3,4 base 1; B 2,2-3,7 base 3"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		KIVOBitmapFontPage page;
		page.Load(Page(c.rows).c_str(), c.codes);
		EXPECT_EQ(Describe(page), c.expected);
	}
}

TEST_F(KIVOBitmapFontReaderTest, PagesBuiltToDefeatTheScanAreReadInAFewPassesOverTheirPixels) {
	const int side = 1024;
	// every row a baseline, a marker in every even column: no column after
	// a marker has a top marker, so no cell is found
	std::vector<std::string> combs(side, std::string(side, '.'));
	for (int y = 1; y < side; ++y) {
		for (int x = 0; x < side; x += 2) combs[y][x] = 'M';
	}
	// rows 2 to 1022 each open the same cell of nearly the whole page,
	// bounded by the markers in rows 1 and 1023 of column 2; one ink pixel
	std::vector<std::string> stacked(side, std::string(side, '.'));
	for (int y = 1; y < side; ++y) {
		stacked[y][0] = 'M';
		stacked[y][1] = 'M';
		stacked[y][side - 1] = 'M';
	}
	stacked[1][2] = 'M';
	stacked[side - 1][2] = 'M';
	stacked[500][600] = '#';

	KIVOBitmapFontPage page;
	page.Load(Page(combs).c_str(), std::string(side * side, 'A').c_str());
	EXPECT_EQ(Describe(page), "ascent 0 height 0");
	// the last of the 1021 cells gives A its baseline
	page.Load(Page(stacked).c_str(), std::string(side * 2, 'A').c_str());
	EXPECT_EQ(Describe(page), "ascent 522 height 1; A 600,500-601,501 base 522");
}

TEST_F(KIVOBitmapFontReaderTest, GlyphsTakeTheirPageMetricsAndTheirPixelsInTheCachesFormat) {
	const std::vector<std::string> rows = {
		"..........",
		"..M...M...",
		"...##.....",
		"MM.##M...M",
		"..........",
		"..M...M...",
	};
	const std::string path = Page(rows);
	ASSERT_EQ(mContext.Run("cache:setColorFormat(5) reader:loadPage('" + path + "', 'A ', 6, 144) font:preloadGlyphs('A B', 12)"), 0);
	KIVOGlyphSet* set = mFont->FindGlyphSet(12);
	ASSERT_NE(set, nullptr);
	EXPECT_EQ(set->GetAscent(), 1);
	EXPECT_EQ(set->GetHeight(), 2);
	const KIVOGlyph& a = set->GetGlyph('A');
	EXPECT_EQ(DescribeGlyph(a), "cell 0,0 size 2x2 bearing 0,1 advance 2 page 0");
	// the blank space keeps its cell's width as its advance and gets no cell;
	// a code the page does not hold keeps zero metrics
	EXPECT_EQ(DescribeGlyph(set->GetGlyph(' ')), "cell 0,0 size 0x3 bearing 0,1 advance 3 page -1");
	EXPECT_EQ(DescribeGlyph(set->GetGlyph('B')), "cell 0,0 size 0x0 bearing 0,0 advance 0 page -1");

	std::unique_ptr<KIVOImage> image(mFont->GetCache()->GetImage());
	ASSERT_NE(image, nullptr);
	for (uint32_t y = 0; y < 2; ++y) {
		for (uint32_t x = 0; x < 2; ++x) EXPECT_EQ(image->GetColor32(a.mSrcX + x, a.mSrcY + y), 0xFF000000u) << x << ", " << y;
	}
	EXPECT_EQ(image->GetColor32(a.mSrcX + 2, a.mSrcY), 0u);

	// a cache in the default alpha format takes the glyph's alpha from a
	// colour page: pages in its own format hold no markers
	ASSERT_EQ(mContext.Run("reader:loadPage('" + path + "', 'A', 20) font:setCache(KIVOGlyphCache.new()) font:preloadGlyphs('A', 20)"), 0);
	const KIVOGlyph& alphaOnly = mFont->FindGlyphSet(20)->GetGlyph('A');
	EXPECT_EQ(alphaOnly.mWidth, 2);
	image.reset(mFont->GetCache()->GetImage());
	ASSERT_NE(image, nullptr);
	EXPECT_EQ(image->GetColorFormat(), QXPackedColor::A_8);
	for (uint32_t y = 0; y < 2; ++y) {
		for (uint32_t x = 0; x < 2; ++x) {
			EXPECT_EQ(image->GetColor32(alphaOnly.mSrcX + x, alphaOnly.mSrcY + y), 0xFF000000u) << x << ", " << y;
		}
	}
	EXPECT_EQ(image->GetColor32(alphaOnly.mSrcX + 2, alphaOnly.mSrcY), 0u);
}

// A size without a page leaves the set's metrics 0 and its glyphs unmeasured,
// where the reader asserted; so does a page that did not load.
TEST_F(KIVOBitmapFontReaderTest, ASizeWithoutAPageLeavesItsGlyphsUnmeasured) {
	ASSERT_EQ(mContext.Run("reader:loadPage('" + Page(kTwoCells) + "', 'AB', 12) reader:loadPage('" + mDir.Path() +
							   "missing.png', 'AB', 20)\n"
							   "font:preloadGlyphs('AB', 16) font:preloadGlyphs('AB', 20) font:preloadGlyphs('AB', 12)"),
		0);
	for (float size : {16.0f, 20.0f}) {
		KIVOGlyphSet* set = mFont->FindGlyphSet(size);
		ASSERT_NE(set, nullptr);
		EXPECT_EQ(set->GetHeight(), 0) << size;
		EXPECT_EQ(set->GetGlyph('A').mWidth, 0) << size;
		EXPECT_EQ(set->GetGlyph('A').GetPageID(), 0xFFFFFFFFu) << size;
	}
	EXPECT_EQ(mFont->FindGlyphSet(12)->GetGlyph('B').mWidth, 1);
	KIVOKernVec kern;
	kern.mName = 7;
	EXPECT_FALSE(mReader->GetPairKerning(mFont->FindGlyphSet(12)->GetGlyph('A'), mFont->FindGlyphSet(12)->GetGlyph('B'), kern));
	EXPECT_EQ(kern.x, 0);
	EXPECT_TRUE(mFont->FindGlyphSet(12)->GetGlyph('A').mKernTable.Size() == 0);
}

TEST_F(KIVOBitmapFontReaderTest, APageLoadsFromAMountedZip) {
	const std::string png = WritePagePNG(mDir.Path() + "scratch.png", kTwoCells);
	const std::string zip = mDir.Write("game.zip", ZipBuilder().Add("fonts/page.png", png, ZipBuilder::kDeflated).Build());
	ASSERT_EQ(QXVfsFileSystem::Get().Mount("/game", zip.c_str()), 0);
	ASSERT_EQ(mContext.Run("reader:loadPage('/game/fonts/page.png', 'AB', 12)"), 0);
	KIVOBitmapFontPage* page = mReader->FindPage(12);
	ASSERT_NE(page, nullptr);
	EXPECT_EQ(Describe(*page), "ascent 1 height 2; A 3,2-5,4 base 1; B 8,3-9,4 base 0");
}

// Script misuse: wrong kinds, missing arguments, a folder for a page. A
// size that is no number loads no page: as a key among the sizes it compares
// equal to every one, and reloaded the page of another size.
TEST_F(KIVOBitmapFontReaderTest, MisusedLoadPageLeavesThePagesAsTheyWere) {
	EXPECT_EQ(mContext.Run("reader:loadPage('" + Page(kTwoCells) + "', 'AB', 12) reader:loadPage() reader:loadPage(1, 2)\n"
						   "reader:loadPage('" + mDir.Path() + "', 'AB', 0 / 0) reader.loadPage(font, '" + mDir.Path() + "', 'AB', 12)\n"
						   "reader:loadPage('" + mDir.Path() + "', 'AB', 20) font:preloadGlyphs('AB', 12) font:preloadGlyphs('AB', 20)"),
		0);
	ASSERT_NE(mReader->FindPage(12), nullptr);
	EXPECT_EQ(mReader->FindPage(12)->mGlyphs.size(), 2u);
	EXPECT_EQ(mFont->FindGlyphSet(12)->GetGlyph('A').mWidth, 2);
	ASSERT_NE(mReader->FindPage(20), nullptr);
	EXPECT_TRUE(mReader->FindPage(20)->mGlyphs.empty());
	EXPECT_EQ(mFont->FindGlyphSet(20)->GetGlyph('A').mWidth, 0);
}
