#include "kivo-core/KIVODeserializer.h"
#include "kivo-sim/gfx/KIVOImageTexture.h"
#include "kivo-sim/sim/SimTestContext.h"
#include "kivo-sim/text/KIVOFreeTypeFontReader.h"
#include "kivo-sim/text/TextTestFixtures.h"
#include "qx-util/FileFixtures.h"
#include "qx-util/maths/QXSaturate.h"
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/ZipFixtures.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A script font with the FreeType reader and a dynamic cache.
class KIVOFreeTypeFontReaderTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_EQ(mContext.Run("font = KIVOFont.new() reader = KIVOFreeTypeFontReader.new() cache = KIVOGlyphCache.new()\n"
							   "font:setReader(reader) font:setCache(cache)"), 0);
		mFont = GlobalObject<KIVOFont>("font");
		mReader = GlobalObject<KIVOFreeTypeFontReader>("reader");
		mCache = GlobalObject<KIVOGlyphCache>("cache");
		ASSERT_TRUE(mFont && mReader && mCache);
	}

	// The font's file, set the way a restored font gets it.
	void SetFilename(const std::string& path) {
		ASSERT_EQ(mContext.Run("font:setReader(nil)"), 0);
		KIVOLuaState& state = mContext.State();
		const int top = state.TopIndex();
		lua_newtable(state);
		state.SetField(-1, "mFilename", path.c_str());
		KIVODeserializer deserializer;
		mFont->ReadFromSerializer(state, deserializer);
		state.RestoreTop(top);
		mFont->SetReader(mReader);
	}

	SimTestContext mContext;
	KIVOFont* mFont = nullptr;
	KIVOFreeTypeFontReader* mReader = nullptr;
	KIVOGlyphCache* mCache = nullptr;
};

struct FTFace {
	FTFace() {
		FT_Init_FreeType(&mLibrary);
		FT_New_Face(mLibrary, kDejaVu, 0, &mFace);
	}
	~FTFace() {
		FT_Done_Face(mFace);
		FT_Done_FreeType(mLibrary);
	}
	FT_Library mLibrary = nullptr;
	FT_Face mFace = nullptr;
};

} // namespace

TEST_F(KIVOFreeTypeFontReaderTest, TheCacheHoldsFreeTypesOwnRenderingOfEachGlyph) {
	mFont->Load(kDejaVu);
	std::string codes;
	for (int c = 32; c < 127; ++c) codes += static_cast<char>(c);
	for (int c = 160; c < 256; ++c) {
		codes += static_cast<char>(0xC0 | (c >> 6));
		codes += static_cast<char>(0x80 | (c & 0x3F));
	}
	for (float size : {10.0f, 20.0f, 32.0f}) {
		KIVOLuaState& state = mContext.State();
		lua_getglobal(state, "font");
		lua_getfield(state, -1, "preloadGlyphs");
		lua_insert(state, -2);
		state.Push(codes.c_str());
		state.Push(size);
		ASSERT_EQ(lua_pcall(state, 3, 0, 0), 0);
	}
	std::unique_ptr<KIVOImage> image(mCache->GetImage());
	ASSERT_NE(image, nullptr);
	std::vector<uint32_t> pageTop {0};
	for (uint32_t page = 0; page < mCache->GetPageCount(); ++page) {
		pageTop.push_back(pageTop.back() + mCache->GetPage(page)->mImageTexture->GetHeight());
	}

	// what the image should hold: FreeType's bitmaps, drawn in the order the glyphs were
	const uint32_t width = image->GetWidth();
	const uint32_t height = image->GetHeight();
	std::vector<uint8_t> expected(static_cast<size_t>(width) * height, 0);
	FTFace ft;
	ASSERT_NE(ft.mFace, nullptr);
	size_t glyphCount = 0;
	for (auto& entry : mFont->mGlyphSets) {
		FT_Set_Char_Size(ft.mFace, 0, static_cast<FT_F26Dot6>(entry.first * 64), 72, 72);
		std::vector<KIVOGlyph*> order;
		for (KIVOGlyph* glyph = entry.second.mGlyphs; glyph; glyph = glyph->mNext) order.insert(order.begin(), glyph);
		for (KIVOGlyph* glyph : order) {
			++glyphCount;
			ASSERT_LT(glyph->GetPageID(), mCache->GetPageCount());
			ASSERT_EQ(FT_Load_Glyph(ft.mFace, FT_Get_Char_Index(ft.mFace, glyph->mCode), FT_LOAD_NO_BITMAP), 0);
			const FT_GlyphSlot slot = ft.mFace->glyph;
			const int64_t penX = static_cast<int64_t>(glyph->mSrcX) - (slot->metrics.horiBearingX >> 6);
			const int64_t penY = static_cast<int64_t>(glyph->mSrcY) + (slot->metrics.horiBearingY >> 6);
			// FreeType supersamples outlines marked as overlapping when it renders a
			// slot, which spans rendered directly never are; compare like with like
			slot->outline.flags &= ~FT_OUTLINE_OVERLAP;
			ASSERT_EQ(FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL), 0);
			const FT_Bitmap& bitmap = slot->bitmap;
			for (unsigned row = 0; row < bitmap.rows; ++row) {
				for (unsigned column = 0; column < bitmap.width; ++column) {
					const uint8_t coverage = bitmap.buffer[row * bitmap.pitch + column];
					const int64_t x = penX + slot->bitmap_left + column;
					// the bitmap's top row bitmap top rows above the baseline, as FreeType places it
					const int64_t y = penY - slot->bitmap_top + static_cast<int64_t>(row);
					const uint32_t pageHeight = pageTop[glyph->GetPageID() + 1] - pageTop[glyph->GetPageID()];
					if (!coverage || x < 0 || y < 0 || x >= width || y >= pageHeight) continue;
					expected[(pageTop[glyph->GetPageID()] + y) * width + x] = coverage;
				}
			}
		}
	}
	EXPECT_EQ(glyphCount, 3u * (95 + 96));

	// within one level everywhere: rendered where the outline lies as FreeType
	// had it, spans at negative coordinates (ink below the baseline) came out
	// up to 8 levels off at some edge pixels of g, j, @, ¿, Ç
	size_t mismatches = 0;
	for (uint32_t y = 0; y < height; ++y) {
		for (uint32_t x = 0; x < width; ++x) {
			const int actual = static_cast<int>(image->GetColor32(x, y) >> 24);
			const int want = expected[static_cast<size_t>(y) * width + x];
			if (std::abs(actual - want) > 1 && mismatches++ < 5) ADD_FAILURE() << "pixel " << x << ", " << y << ": " << actual << " want " << want;
		}
	}
	EXPECT_EQ(mismatches, 0u);

	// every glyph of a size has the face's height; the space has an advance and no ink
	KIVOGlyphSet* set = mFont->FindGlyphSet(20);
	ASSERT_NE(set, nullptr);
	EXPECT_GT(set->GetHeight(), 20);
	EXPECT_GT(set->GetAscent(), 10);
	EXPECT_EQ(set->GetGlyph('A').mHeight, set->GetGlyph(' ').mHeight);
	EXPECT_GT(set->GetGlyph(' ').mAdvanceX, 0);
	EXPECT_EQ(set->GetGlyph(' ').mWidth, 0);
}

TEST_F(KIVOFreeTypeFontReaderTest, FaceHeightAndKerningAtTheSelectedSize) {
	mFont->Load(kDejaVu);
	mReader->OpenFont(*mFont);
	ASSERT_TRUE(mReader->IsOpen());
	FTFace ft;
	mReader->SetFaceSize(12);
	FT_Set_Char_Size(ft.mFace, 0, 12 * 64, 72, 72);
	const FT_Pos yMin = FT_MulFix(ft.mFace->bbox.yMin, ft.mFace->size->metrics.y_scale);
	const FT_Pos yMax = FT_MulFix(ft.mFace->bbox.yMax, ft.mFace->size->metrics.y_scale);
	EXPECT_EQ(mReader->GetFaceHeight(), static_cast<int>((yMax >> 6) - (yMin >> 6)));

	EXPECT_EQ(mReader->SupportsKerning(), FT_HAS_KERNING(ft.mFace) != 0);
	KIVOGlyph a, v;
	a.mCode = 'A';
	v.mCode = 'V';
	KIVOKernVec kern;
	kern.mName = 7;
	EXPECT_FALSE(mReader->GetPairKerning(a, a, kern));
	EXPECT_EQ(kern.mName, 7u);
	if (mReader->SupportsKerning()) {
		mReader->SetFaceSize(40);
		EXPECT_TRUE(mReader->GetPairKerning(a, v, kern));
		EXPECT_EQ(kern.mName, static_cast<uint32_t>('V'));
		EXPECT_LT(kern.x, 0);
	}
	mReader->CloseFont();
	EXPECT_FALSE(mReader->IsOpen());
}

TEST_F(KIVOFreeTypeFontReaderTest, KerningTablesHoldExactlyThePairsFreeTypeKerns) {
	std::vector<uint32_t> codes;
	for (uint32_t c = 32; c < 384; ++c) {
		if (c < 127 || c >= 160) codes.push_back(c);
	}
	float size = 0;
	for (const char* path : {kDejaVu, "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"}) {
		SCOPED_TRACE(path);
		SetFilename(path);
		FT_Library library;
		FT_Face face;
		ASSERT_EQ(FT_Init_FreeType(&library), 0);
		ASSERT_EQ(FT_New_Face(library, path, 0, &face), 0);
		for (float pixels : {12.0f, 40.0f}) {
			// a size of its own per face, for a glyph set of its own
			size = pixels + (path == kDejaVu ? 0.0f : 0.5f);
			for (uint32_t code : codes) mFont->AffirmGlyph(size, code);
			mFont->RenderPendingGlyphs();
			FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(QXSaturate<uint32_t>(size * 64)), 72, 72);
			KIVOGlyphSet* set = mFont->FindGlyphSet(size);
			ASSERT_NE(set, nullptr);
			size_t kerned = 0, listed = 0;
			for (KIVOGlyph* glyph = set->mGlyphs; glyph; glyph = glyph->mNext) {
				listed += glyph->mKernTable.Size();
				for (KIVOGlyph* next = set->mGlyphs; next; next = next->mNext) {
					FT_Vector delta {};
					FT_Get_Kerning(face, FT_Get_Char_Index(face, glyph->mCode), FT_Get_Char_Index(face, next->mCode), FT_KERNING_DEFAULT, &delta);
					if (!delta.x && !delta.y) continue;
					++kerned;
					const KIVOKernVec kern = glyph->GetKerning(next->mCode);
					EXPECT_EQ(kern.mName, next->mCode) << glyph->mCode << " " << next->mCode;
					EXPECT_EQ(kern.x, static_cast<float>(delta.x >> 6));
					EXPECT_EQ(kern.y, static_cast<float>(delta.y >> 6));
				}
			}
			EXPECT_GT(kerned, 100u);
			EXPECT_EQ(listed, kerned);
		}
		FT_Done_Face(face);
		FT_Done_FreeType(library);
	}
}

TEST_F(KIVOFreeTypeFontReaderTest, AFaceFreeTypeCannotOpenEndsThePassWithGlyphsUnmeasured) {
	TempDir dir;
	const std::string notAFont = dir.Write("not-a-font.ttf", "this is no font at all\n");
	const std::string folder = dir.Path() + "fonts";
	ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);

	for (const std::string& path : {std::string(), std::string("/no/such/font.ttf"), notAFont, folder}) {
		SCOPED_TRACE(path);
		SetFilename(path);
		const float size = static_cast<float>(mFont->mGlyphSets.size() + 10);
		mFont->AffirmGlyph(size, 'A');
		testing::internal::CaptureStderr();
		mFont->RenderPendingGlyphs();
		const std::string errors = testing::internal::GetCapturedStderr();
		EXPECT_NE(errors.find("Error loading font: " + path + "\n"), std::string::npos) << errors;
		EXPECT_FALSE(mReader->IsOpen());
		KIVOGlyph& glyph = mFont->FindGlyphSet(size)->GetGlyph('A');
		EXPECT_EQ(glyph.mWidth, 0);
		EXPECT_EQ(glyph.mHeight, 0);
		EXPECT_EQ(glyph.GetPageID(), 0xFFFFFFFFu);
		EXPECT_EQ(mFont->FindGlyphSet(size)->mGlyphs, &glyph);
	}
	EXPECT_EQ(mCache->GetPageCount(), 0u);

	// a good face still opens after the failures
	SetFilename(kDejaVu);
	mFont->AffirmGlyph(12, 'B');
	mFont->RenderPendingGlyphs();
	EXPECT_GT(mFont->FindGlyphSet(12)->GetGlyph('B').mWidth, 0);
}

TEST_F(KIVOFreeTypeFontReaderTest, AFaceLoadsFromAMountedZip) {
	std::ifstream input(kDejaVu, std::ios::binary);
	const std::string face((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
	ASSERT_GT(face.size(), 1000u);
	TempDir dir;
	const std::string path = dir.Write("game.zip", ZipBuilder().Add("fonts/sans.ttf", face, ZipBuilder::kDeflated).Build());
	ASSERT_EQ(QXVfsFileSystem::Get().Mount("/game", path.c_str()), 0);

	ASSERT_EQ(mContext.Run("font:load('/game/fonts/sans.ttf') font:preloadGlyphs('Ag', 16)"), 0);
	EXPECT_STREQ(mFont->GetFilename(), "/game/fonts/sans.ttf");
	KIVOGlyph& glyph = mFont->FindGlyphSet(16)->GetGlyph('g');
	EXPECT_GT(glyph.mWidth, 0);
	EXPECT_LT(glyph.mBearingY, glyph.mHeight);
	EXPECT_EQ(glyph.GetPageID(), 0u);
	EXPECT_FALSE(mReader->IsOpen());
}

namespace {

// Bytes this process has read from files so far.
uint64_t BytesReadByProcess() {
	return ProcessIoCounter("rchar:");
}

} // namespace

TEST_F(KIVOFreeTypeFontReaderTest, AFaceIsReadOncePerReaderWhileItsFileStandsAndAgainWhenItChanges) {
	const std::string face = ReadHostFile(kDejaVu);
	ASSERT_GT(face.size(), 100000u);
	TempDir dir;
	const std::string onDisk = dir.Write("sans.ttf", face);
	const std::string archive = dir.Write("game.zip", ZipBuilder().Add("fonts/sans.ttf", face, ZipBuilder::kDeflated).Build());
	ASSERT_EQ(QXVfsFileSystem::Get().Mount("/game", archive.c_str()), 0);

	// every pass opens the face and renders one new glyph; a deflated entry
	// read at random would be inflated again from its start for each seek back
	float size = 10;
	for (const std::string& path : {std::string("/game/fonts/sans.ttf"), onDisk}) {
		SCOPED_TRACE(path);
		SetFilename(path);
		size += 1;
		mFont->AffirmGlyph(size, 'A');
		mFont->RenderPendingGlyphs();
		const uint64_t before = BytesReadByProcess();
		for (uint32_t code = 'B'; code < 'B' + 20; ++code) {
			mFont->AffirmGlyph(size, code);
			mFont->RenderPendingGlyphs();
			EXPECT_GT(mFont->FindGlyphSet(size)->GetGlyph(code).mWidth, 0);
		}
		EXPECT_LT(BytesReadByProcess() - before, face.size() / 10);
	}

	// another face written over the file is read: 'm' and 'l' of a
	// monospaced face advance alike
	const std::string mono = ReadHostFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
	ASSERT_NE(mono.size(), face.size());
	dir.Write("sans.ttf", mono);
	mFont->AffirmGlyph(size, 'm');
	mFont->AffirmGlyph(size, 'l');
	mFont->RenderPendingGlyphs();
	EXPECT_EQ(mFont->FindGlyphSet(size)->GetGlyph('m').mAdvanceX, mFont->FindGlyphSet(size)->GetGlyph('l').mAdvanceX);
	EXPECT_GT(mFont->FindGlyphSet(size)->GetGlyph('m').mAdvanceX, 0);
}

// Damaged faces: an empty file and a real face cut short at many points. A
// face FreeType still opens renders what it can read; nothing reads outside
// the file or the page.
TEST_F(KIVOFreeTypeFontReaderTest, EmptyAndTruncatedFacesRenderWhatTheyCanQuietly) {
	std::ifstream input(kDejaVu, std::ios::binary);
	const std::string face((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
	ASSERT_GT(face.size(), 100000u);
	TempDir dir;
	float size = 10;
	for (size_t cut : {size_t(0), size_t(1), size_t(12), size_t(200), size_t(4096), face.size() / 3, face.size() / 2,
			 face.size() - 4096, face.size() - 1}) {
		SCOPED_TRACE(cut);
		SetFilename(dir.Write("cut" + std::to_string(cut) + ".ttf", face.substr(0, cut)));
		size += 1;
		for (uint32_t code : {65u, 103u, 0xE9u, 0x263Au}) mFont->AffirmGlyph(size, code);
		testing::internal::CaptureStderr();
		mFont->RenderPendingGlyphs();
		testing::internal::GetCapturedStderr();
		EXPECT_FALSE(mReader->IsOpen());
	}
	std::unique_ptr<KIVOImage> image(mCache->GetImage());
}

// Colour formats a script may set that name no format: glyphs still pack,
// pages and the whole image hold no pixel bytes to write.
TEST_F(KIVOFreeTypeFontReaderTest, PagesInColourFormatsThatNameNoFormatRenderQuietly) {
	SetFilename(kDejaVu);
	int size = 40;
	for (const char* format : {"0/0", "2^40", "-1", "1e300", "99"}) {
		SCOPED_TRACE(format);
		const std::string small = std::to_string(++size), large = std::to_string(size + 300);
		ASSERT_EQ(mContext.Run(std::string("cache = KIVOGlyphCache.new() cache:setColorFormat(") + format +
								   ") font:setCache(cache) font:preloadGlyphs('Ag', " + small + ")\n"
								   "local image = font:getImage() font:preloadGlyphs('Ag\\195\\169', " + large + ")\n"
								   "image = font:getImage() font:setCache(nil) cache = nil collectgarbage()"),
			0);
	}
}

// Sizes at the ends of the range: glyphs too big for a page get none, tiny
// and negative ones render at FreeType's smallest size.
TEST_F(KIVOFreeTypeFontReaderTest, SizesAtTheEndsOfTheRangeRenderQuietly) {
	SetFilename(kDejaVu);
	ASSERT_EQ(mContext.Run("for _, size in ipairs({1 / 0, -1 / 0, 1e30, 2^26, 5000, -5, 1e-30, 0}) do\n"
						   "  font:preloadGlyphs('Ag\\195\\169', size) end\n"
						   "font:rebuildKerningTables() local image = font:getImage()"),
		0);
	EXPECT_EQ(mFont->FindGlyphSet(5000)->GetGlyph('A').GetPageID(), 0xFFFFFFFFu);
	EXPECT_FALSE(mReader->IsOpen());
}
