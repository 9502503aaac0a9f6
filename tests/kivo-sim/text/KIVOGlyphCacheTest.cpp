/*
 * Checks how the glyph cache packs glyph cells into rows on pages of at most 1024 x 1024 pixels,
 * and what its lookups answer. Pack makes a glyph, hands it to the cache and returns the place
 * written back into it; RowSizes and CanvasSize then read the state of a page. The expected
 * numbers rest on a cell being 2 pixels wider and higher than its glyph. Within a test the order
 * of the Pack calls matters, since a placement depends on the ones before it.
 */
#include "kivo-sim/gfx/KIVOImageTexture.h"
#include "kivo-sim/sim/SimTestContext.h"
#include "kivo-sim/text/TextTestFixtures.h"
#include "qx-util/color/QXPackedColor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

using ::testing::ElementsAre;

namespace {

class KIVOGlyphCacheTest : public ::testing::Test {
protected:
	// Packs a glyph of the size; (page, x, y) of its cell.
	std::vector<uint32_t> Pack(float width, float height) {
		// Each glyph is a heap object of its own, so its address holds while the vector grows and
		// a test can reach the latest one through mGlyphs.back().
		mGlyphs.push_back(std::make_unique<KIVOGlyph>());
		KIVOGlyph& glyph = *mGlyphs.back();
		glyph.mWidth = width;
		glyph.mHeight = height;
		mCache->PackGlyph(mFont, glyph);
		return {glyph.GetPageID(), glyph.mSrcX, glyph.mSrcY};
	}
	std::vector<uint32_t> RowSizes(uint32_t page) {
		std::vector<uint32_t> sizes;
		for (auto* row = mCache->GetPage(page)->mRows.mHead; row; row = row->mNext) sizes.push_back(row->mSize);
		return sizes;
	}
	std::vector<uint32_t> CanvasSize(uint32_t page) {
		const KIVOImageTexture* canvas = mCache->GetPage(page)->mImageTexture;
		return canvas ? std::vector<uint32_t> {canvas->GetWidth(), canvas->GetHeight()} : std::vector<uint32_t> {};
	}

	// Declared first, so it is built before the font and the cache and destroyed after them.
	SimTestContext mContext;
	KIVOFont mFont;
	std::unique_ptr<KIVOGlyphCache> mCache = std::make_unique<KIVOGlyphCache>();
	std::vector<std::unique_ptr<KIVOGlyph>> mGlyphs;
};

} // namespace

TEST_F(KIVOGlyphCacheTest, GlyphsOfOneSizeShareARowAndSmallerOnesOpenTheirOwn) {
	EXPECT_THAT(Pack(10, 30), ElementsAre(0, 0, 0));
	EXPECT_EQ(mCache->GetPage(0)->mRows.mSize, 32u);
	EXPECT_THAT(CanvasSize(0), ElementsAre(1024, 32));
	EXPECT_THAT(Pack(10, 30), ElementsAre(0, 12, 0));
	// The cell is 5 x 12. It would fit the 32-high row but is far shorter, so it opens a row at
	// 32; that row ends at 44 and leaves 20 of the 64-high canvas free.
	EXPECT_THAT(Pack(3, 10), ElementsAre(0, 0, 32));
	EXPECT_THAT(RowSizes(0), ElementsAre(32, 12, 20));
	EXPECT_THAT(CanvasSize(0), ElementsAre(1024, 64));
	// heights truncate; an empty glyph takes a 2 x 2 cell
	EXPECT_THAT(Pack(0, 29.9f), ElementsAre(0, 24, 0));
	// The new row starts at 44, where the 12-high one ends, and cuts the free 20 into 2 and 18.
	EXPECT_THAT(Pack(0, 0), ElementsAre(0, 0, 44));
	EXPECT_THAT(RowSizes(0), ElementsAre(32, 12, 2, 18));
}

TEST_F(KIVOGlyphCacheTest, ARowMuchTallerThanTheGlyphIsTakenOnlyWhenThePageCannotGrow) {
	for (bool pageFull : {false, true}) {
		SCOPED_TRACE(pageFull);
		mCache = std::make_unique<KIVOGlyphCache>();
		Pack(1022, 30); // fills the row [0, 32)
		EXPECT_THAT(Pack(10, 38), ElementsAre(0, 0, 32)); // row [32, 72)
		if (pageFull) {
			// 950 + 2 = 952 takes the rest of the page, 72 + 952 = 1024, so no further row can
			// open.
			EXPECT_THAT(Pack(1022, 950), ElementsAre(0, 0, 72));
		}
		EXPECT_THAT(Pack(10, 30), ElementsAre(0, 12, 32)); // 32 is not below 40 x 0.8
		// 27 is below 32: a row of its own while the page can grow
		EXPECT_THAT(Pack(10, 25), ElementsAre(0, pageFull ? 24 : 0, pageFull ? 32 : 72));
	}
	EXPECT_THAT(CanvasSize(0), ElementsAre(1024, 1024));
}

TEST_F(KIVOGlyphCacheTest, AFullPageOpensTheNext) {
	EXPECT_THAT(Pack(1022, 1022), ElementsAre(0, 0, 0));
	EXPECT_THAT(Pack(0, 0), ElementsAre(1, 0, 0));
	EXPECT_EQ(mCache->GetPageCount(), 2u);
}

TEST_F(KIVOGlyphCacheTest, AGlyphNoPageCanHoldGetsNoPageAndTouchesNone) {
	// 1023 + 2 = 1025 is one pixel too many, first in width, then in height. 1e30f is also beyond
	// uint32_t, where a plain cast would be undefined.
	for (const auto& size : {std::pair<float, float>(1023, 10), {10, 1023}, {1e30f, 1e30f}}) {
		EXPECT_THAT(Pack(size.first, size.second), ElementsAre(0xFFFFFFFFu, 0, 0));
	}
	EXPECT_EQ(mCache->GetPageCount(), 0u);
	EXPECT_EQ(mCache->GetImage(), nullptr);
	Pack(10, 10);
	EXPECT_THAT(Pack(10, 1023), ElementsAre(0xFFFFFFFFu, 0, 0));
	EXPECT_THAT(RowSizes(0), ElementsAre(12, 4));
	// the next glyph at (0, 0) of a page stands for itself only
	EXPECT_EQ(mCache->GetGlyphImage(*mGlyphs.back()), nullptr);
}

TEST_F(KIVOGlyphCacheTest, LookupsOfAGlyphWithoutAPageHereAnswerNull) {
	Pack(10, 10);
	KIVOGlyph glyph;
	for (uint32_t page : {1u, 0xFFFFFFFFu}) {
		// Only page 0 exists: 1 is just past the end, and 0xFFFFFFFF is the id a refused glyph
		// carries.
		glyph.SetPageID(page);
		EXPECT_EQ(mCache->GetGlyphImage(glyph), nullptr);
		EXPECT_EQ(mCache->GetGlyphTexture(glyph), nullptr);
	}
	glyph.SetPageID(0);
	EXPECT_NE(mCache->GetGlyphTexture(glyph), nullptr);
}

TEST_F(KIVOGlyphCacheTest, TheWholeImageStacksThePagesAndNewFormatsApplyToNewPages) {
	Pack(1022, 1022);
	mCache->SetColorFormat(QXPackedColor::RGBA_8888);
	Pack(10, 30);
	KIVOImage* canvas0 = mCache->GetPage(0)->mImageTexture;
	KIVOImage* canvas1 = mCache->GetPage(1)->mImageTexture;
	EXPECT_EQ(canvas0->GetColorFormat(), static_cast<uint32_t>(QXPackedColor::A_8));
	EXPECT_EQ(canvas1->GetColorFormat(), static_cast<uint32_t>(QXPackedColor::RGBA_8888));

	mCache->SetColorFormat(QXPackedColor::A_8);
	KIVOGlyphCache sameFormat;
	KIVOGlyph glyph;
	glyph.mWidth = 1022;
	glyph.mHeight = 30;
	sameFormat.PackGlyph(mFont, glyph);
	// A 1024-high cell does not fit below the first 32 rows, so it opens page 1, while the canvas
	// of page 0 stays 32 high.
	glyph.mHeight = 1022;
	sameFormat.PackGlyph(mFont, glyph);
	sameFormat.GetPage(0)->mImageTexture->WritePixel(5, 31, 200);
	sameFormat.GetPage(1)->mImageTexture->WritePixel(7, 0, 100);
	std::unique_ptr<KIVOImage> image(sameFormat.GetImage());
	ASSERT_NE(image, nullptr);
	EXPECT_EQ(image->GetWidth(), 1024u);
	EXPECT_EQ(image->GetHeight(), 32u + 1024u);
	EXPECT_EQ(image->GetColor32(5, 31) >> 24, 200u);
	// Row 0 of page 1 lands on row 32: pages are stacked by the height of their canvases, not in
	// steps of 1024.
	EXPECT_EQ(image->GetColor32(7, 32) >> 24, 100u);
	EXPECT_EQ(image->GetColor32(7, 31), 0u);
}
