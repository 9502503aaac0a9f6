/*
 * Checks an in-memory picture class against pixel values worked out by hand: storage layout, raw
 * and colour access, drawing, copying, resampling, resizing, conversion and bitmap ownership. A
 * typical test fills a picture through MakeImage or MakeNumbered, runs one operation and flattens
 * the result with ImageColors, which decodes colours, or RawPixels, which gives the stored values.
 * InitBlank zeroes the bitmap, so a 0 in an expected list usually marks a pixel that nothing
 * wrote. Circles are also compared with WalkedCircle, a slow pixel-by-pixel reference. Rectangles
 * exclude their max edges, and many cases pass them flipped or far outside the picture.
 */
#include "kivo-sim/sim/SimTestContext.h"

#include "kivo-sim/gfx/KIVOImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using ::testing::ElementsAreArray;

namespace {

// Colours are 32-bit values with alpha in the top byte, then blue, green and red in the lowest, so
// 0xFF0000FF is opaque red.
const uint32_t RED = 0xFF0000FF;
const uint32_t GREEN = 0xFF00FF00;
const uint32_t BLUE = 0xFFFF0000;
const uint32_t WHITE = 0xFFFFFFFF;

// Passes the edges on in the order given, so a case can hand over a min greater than its max to
// ask for a flipped or mirrored rectangle.
QXMetaRect<int> ImageRect(int xMin, int yMin, int xMax, int yMax) {
	QXMetaRect<int> rect;
	rect.Init(xMin, yMin, xMax, yMax);
	return rect;
}

// An RGBA_8888 image whose pixels are the given colours, row by row.
void MakeImage(KIVOImage& image, uint32_t width, uint32_t height, const std::vector<uint32_t>& colors) {
	// A failed ASSERT in a helper returns from the helper only; the calling test carries on with
	// whatever state the image has.
	ASSERT_TRUE(image.InitBlank(width, height, QXPackedColor::RGBA_8888, ZKPixel::TRUECOLOR));
	// Fewer colours than pixels is allowed and leaves the rest at 0: {RED} on a 2 x 2 image sets
	// only (0, 0). With width 2, colour 3 lands at x = 3 % 2 = 1, y = 3 / 2 = 1.
	for (uint32_t i = 0; i < colors.size(); ++i) image.SetColor32(i % width, i / width, colors[i]);
}

// Reads through GetColor32, so the values are decoded from the colour format or looked up in the
// palette. Use RawPixels where the stored bits or the indices matter.
std::vector<uint32_t> ImageColors(const KIVOImage& image) {
	std::vector<uint32_t> colors;
	for (uint32_t y = 0; y < image.GetHeight(); ++y) {
		for (uint32_t x = 0; x < image.GetWidth(); ++x) colors.push_back(image.GetColor32(x, y));
	}
	return colors;
}

// Reads through ReadPixel, so an indexed image gives its indices and an A_8 image its alpha bytes,
// untouched by any palette or colour decoding.
std::vector<uint32_t> RawPixels(const KIVOImage& image) {
	std::vector<uint32_t> pixels;
	for (uint32_t y = 0; y < image.GetHeight(); ++y) {
		for (uint32_t x = 0; x < image.GetWidth(); ++x) pixels.push_back(image.ReadPixel(x, y));
	}
	return pixels;
}

// Pixel i of a w x h picture holds the value i + 1, so every pixel tells
// where it came from.
void MakeNumbered(KIVOImage& image, uint32_t width, uint32_t height, uint32_t pixelFmt = ZKPixel::TRUECOLOR) {
	ASSERT_TRUE(image.InitBlank(width, height, QXPackedColor::RGBA_8888, pixelFmt));
	// Counting from 1 keeps 0 free to mean "nothing came here". An INDEX_4 pixel keeps only four
	// bits, so such a picture may have at most 15 pixels before the numbers repeat.
	for (uint32_t i = 0; i < width * height; ++i) image.WritePixel(i % width, i / width, i + 1);
}

class Image : public ::testing::Test {
protected:
	// Built anew for each test and destroyed after the test body, so it outlives the images
	// declared there. No test here uses it by name.
	SimTestContext mContext;
};

} // namespace

TEST_F(Image, StorageFollowsThePixelAndColourFormats) {
	// Rows are packed without padding: five 4-bit pixels round up to 3 bytes, and five RGB_888
	// pixels take 15, not 16. A palette has 16 or 256 entries of the colour format's size, so
	// INDEX_8 over RGB_888 needs 256 * 3 bytes.
	const struct {
		uint32_t width;
		uint32_t colorFmt;
		uint32_t pixelFmt;
		uint32_t rowSize;
		uint32_t paletteSize;
	} cases[] = {
		{5, QXPackedColor::RGBA_8888, ZKPixel::INDEX_4, 3, 16 * 4},
		{5, QXPackedColor::RGB_888, ZKPixel::INDEX_8, 5, 256 * 3},
		{5, QXPackedColor::A_8, ZKPixel::TRUECOLOR, 5, 0},
		{5, QXPackedColor::RGB_888, ZKPixel::TRUECOLOR, 15, 0},
		{5, QXPackedColor::RGBA_4444, ZKPixel::TRUECOLOR, 10, 0},
		{5, QXPackedColor::RGBA_8888, ZKPixel::TRUECOLOR, 20, 0},
	};
	for (const auto& c : cases) {
		KIVOImage image;
		ASSERT_TRUE(image.InitBlank(c.width, 3, c.colorFmt, c.pixelFmt));
		EXPECT_EQ(image.GetRowSize(), c.rowSize) << c.colorFmt << "/" << c.pixelFmt;
		EXPECT_EQ(image.GetBitmapSize(), c.rowSize * 3);
		EXPECT_EQ(image.GetPaletteSize(), c.paletteSize);
		EXPECT_EQ(image.GetRowAddr(2), image.GetBitmap() + 2 * c.rowSize);
		// A new bitmap must be all zero, because other tests read 0 as "not written".
		for (uint32_t i = 0; i < image.GetBitmapSize(); ++i) EXPECT_EQ(image.GetBitmap()[i], 0) << i;
	}
}

// Pixels of no bytes would give an image that declares a size and holds
// nothing, which every walk over the size would still walk.
TEST_F(Image, FormatsThatNameNoFormatAreRefused) {
	const struct {
		uint32_t colorFmt;
		uint32_t pixelFmt;
	} cases[] = {
		{9, ZKPixel::TRUECOLOR},
		{KIVOImage::NO_COLOR_FORMAT, ZKPixel::TRUECOLOR},
		{KIVOImage::NO_COLOR_FORMAT, ZKPixel::INDEX_8},
		{QXPackedColor::RGBA_8888, KIVOImage::NO_PIXEL_FORMAT},
	};
	for (const auto& c : cases) {
		KIVOImage image;
		// The image starts with a valid picture, so the checks below show that a refused InitBlank
		// also drops the old one instead of leaving it in place.
		MakeImage(image, 2, 2, {RED});
		EXPECT_FALSE(image.InitBlank(20000, 20000, c.colorFmt, c.pixelFmt)) << c.colorFmt << "/" << c.pixelFmt;
		EXPECT_FALSE(image.HasBitmap());
		EXPECT_EQ(image.GetWidth(), 0u);
		EXPECT_EQ(image.GetHeight(), 0u);
	}
	const uint32_t pixels[4] = {};
	KIVOImage borrowed;
	// The same rule holds for a caller's bitmap: 9 names no colour format here either.
	EXPECT_FALSE(borrowed.InitFromBitmap(pixels, 2, 2, 9, false));
	EXPECT_FALSE(borrowed.HasBitmap());

	// nor does a conversion or a resize make one
	KIVOImage source;
	MakeImage(source, 2, 2, {RED});
	KIVOImage converted;
	// The outcome is read from the target afterwards: no bitmap and a width of 0.
	converted.ConvertColors(source, 9);
	EXPECT_FALSE(converted.HasBitmap());
	EXPECT_EQ(converted.GetWidth(), 0u);
}

TEST_F(Image, PicturesWhoseBytesDoNotFit32BitsAreRefused) {
	// Each product would look acceptable if it wrapped at 32 bits: 65536 * 65536 * 4 wraps to 0,
	// 0x80000000 * 3 to 0x80000000, and 0xFFFFFFFF squared to 1. The size therefore has to be
	// checked in wider arithmetic or before multiplying.
	const struct {
		uint32_t width;
		uint32_t height;
		uint32_t colorFmt;
	} cases[] = {
		{65536, 65536, QXPackedColor::RGBA_8888},
		{0x80000000u, 1, QXPackedColor::RGB_888},
		{0xFFFFFFFFu, 0xFFFFFFFFu, QXPackedColor::A_8},
	};
	for (const auto& c : cases) {
		KIVOImage image;
		MakeImage(image, 2, 2, {RED});
		EXPECT_FALSE(image.InitBlank(c.width, c.height, c.colorFmt, ZKPixel::TRUECOLOR)) << c.width << "x" << c.height;
		EXPECT_FALSE(image.HasBitmap());
		EXPECT_EQ(image.GetWidth(), 0u);
		// A refusal resets the format along with the size, so the image is back to holding
		// nothing.
		EXPECT_EQ(image.GetColorFormat(), KIVOImage::NO_COLOR_FORMAT);
	}
	// the largest that fits is taken as far as the sizes go
	KIVOImage wide;
	EXPECT_TRUE(wide.InitBlank(1 << 20, 1, QXPackedColor::RGBA_8888, ZKPixel::TRUECOLOR));
}

TEST_F(Image, RawPixelsAreLittleEndianAndIndex4KeepsEvenXInTheLowNibble) {
	KIVOImage index4;
	ASSERT_TRUE(index4.InitBlank(3, 1, QXPackedColor::RGBA_8888, ZKPixel::INDEX_4));
	// Only the low four bits are stored, so 0x1A becomes 0xA. Pixel 1 then supplies the high
	// nibble, which makes the first byte 0xBA.
	index4.WritePixel(0, 0, 0x1A);
	index4.WritePixel(1, 0, 0xB);
	index4.WritePixel(2, 0, 0x7);
	EXPECT_EQ(index4.GetBitmap()[0], 0xBA);
	EXPECT_EQ(index4.GetBitmap()[1], 0x07);
	index4.WritePixel(0, 0, 0x3);
	EXPECT_EQ(index4.GetBitmap()[0], 0xB3) << "the odd pixel's nibble stays";
	EXPECT_THAT(RawPixels(index4), ElementsAreArray({3u, 0xBu, 7u}));

	KIVOImage rgb;
	ASSERT_TRUE(rgb.InitBlank(2, 1, QXPackedColor::RGB_888, ZKPixel::TRUECOLOR));
	// Pixel 1 starts at byte 3 and takes three bytes, lowest first: 33, 22, 11. The top byte 0xAA
	// has no room and is dropped, so reading back gives 0x112233.
	rgb.WritePixel(1, 0, 0xAA112233);
	EXPECT_EQ(rgb.GetBitmap()[3], 0x33);
	EXPECT_EQ(rgb.GetBitmap()[4], 0x22);
	EXPECT_EQ(rgb.GetBitmap()[5], 0x11);
	EXPECT_EQ(rgb.ReadPixel(1, 0), 0x112233u);

	// outside: reads raw 0, writes ignored
	rgb.WritePixel(2, 0, 0x123456);
	rgb.WritePixel(0, 1, 0x123456);
	EXPECT_EQ(rgb.ReadPixel(2, 0), 0u);
	EXPECT_THAT(RawPixels(rgb), ElementsAreArray({0u, 0x112233u}));
}

TEST_F(Image, ColoursReadOutsideTheImageAreThoseOfRawZero) {
	KIVOImage rgb;
	ASSERT_TRUE(rgb.InitBlank(2, 2, QXPackedColor::RGB_888, ZKPixel::TRUECOLOR));
	// RGB_888 stores no alpha and decodes as opaque, so raw 0 is opaque black here, while in
	// RGBA_8888 below it is fully transparent.
	EXPECT_EQ(rgb.GetColor32(5, 0), 0xFF000000u);
	KIVOImage rgba;
	MakeImage(rgba, 2, 2, {WHITE, WHITE, WHITE, WHITE});
	EXPECT_EQ(rgba.GetColor32(0, 7), 0u);
	KIVOImage indexed;
	ASSERT_TRUE(indexed.InitBlank(2, 2, QXPackedColor::RGBA_8888, ZKPixel::INDEX_8));
	indexed.SetPaletteColor(0, BLUE);
	indexed.SetPaletteColor(3, GREEN);
	indexed.WritePixel(1, 1, 3);
	EXPECT_EQ(indexed.GetColor32(1, 1), GREEN);
	// An outside read gives index 0, which still goes through the palette; entry 0 was set to BLUE
	// to make that visible.
	EXPECT_EQ(indexed.GetColor32(9, 9), BLUE);
	// An INDEX_8 palette ends at entry 255; asking past it gives 0 instead of reading beyond the
	// table.
	EXPECT_EQ(indexed.GetPaletteColor(256), 0u);
	KIVOImage empty;
	EXPECT_EQ(empty.GetColor32(0, 0), 0u);
}

TEST_F(Image, ColourWritesLeaveIndexedImagesAndOnlyAClearSetsTheirIndices) {
	KIVOImage image;
	MakeNumbered(image, 4, 2, ZKPixel::INDEX_8);
	// None of these four calls may touch the indices: a 32-bit colour has no index to stand for
	// it, and grey conversion leaves the indices as they are.
	image.SetColor32(0, 0, RED);
	image.FillRect(ImageRect(0, 0, 4, 2), RED);
	image.FillCircle(1, 1, 1, RED);
	image.ConvertToGrayScale();
	EXPECT_THAT(RawPixels(image), ElementsAreArray({1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}));
	// Colour 0 is the exception: it acts as a clear and writes index 0 into x 1 and 2 of row 0.
	image.FillRect(ImageRect(1, 0, 3, 1), 0);
	EXPECT_THAT(RawPixels(image), ElementsAreArray({1u, 0u, 0u, 4u, 5u, 6u, 7u, 8u}));
}

TEST_F(Image, ClearRectOnIndex4ClearsExactlyItsPixelsOddEdgesIncluded) {
	// Two pixels share a byte, so a rectangle from x 1 to 4 starts in the high nibble of byte 0
	// and must leave pixel 0 in the low nibble alone. Expected values are for row 1 of a 5 x 3
	// image whose rows each hold 1 to 5.
	const struct {
		QXMetaRect<int> rect;
		std::vector<uint32_t> row1;
	} cases[] = {
		{ImageRect(1, 1, 4, 2), {1, 0, 0, 0, 5}},
		{ImageRect(0, 1, 5, 2), {0, 0, 0, 0, 0}},
		{ImageRect(2, 1, 3, 2), {1, 2, 0, 4, 5}},
		// flipped rectangles are put in order; ones past the image clipped
		{ImageRect(5, 2, 3, 1), {1, 2, 3, 0, 0}},
		{ImageRect(-4, 1, 1, 9), {0, 2, 3, 4, 5}},
	};
	for (const auto& c : cases) {
		KIVOImage image;
		ASSERT_TRUE(image.InitBlank(5, 3, QXPackedColor::RGBA_8888, ZKPixel::INDEX_4));
		for (uint32_t y = 0; y < 3; ++y) {
			for (uint32_t x = 0; x < 5; ++x) image.WritePixel(x, y, x + 1);
		}
		image.ClearRect(c.rect);
		std::vector<uint32_t> pixels = RawPixels(image);
		// Row 0 lies above each rectangle and must keep its values. Row 2 is not compared, since
		// the last rectangle runs down through it.
		EXPECT_THAT(std::vector<uint32_t>(pixels.begin(), pixels.begin() + 5), ElementsAreArray({1u, 2u, 3u, 4u, 5u}));
		EXPECT_THAT(std::vector<uint32_t>(pixels.begin() + 5, pixels.begin() + 10), ElementsAreArray(c.row1))
			<< c.rect.xMin << "," << c.rect.xMax;
	}
}

TEST_F(Image, CopyBitsClipsBothImagesAndNeedsMatchingFormats) {
	// Clipping moves both starts together. With a destination start of (-2, -1), the source start
	// becomes (2, 1) and a 1 x 2 block is left, the pixels 6 and 9. In the last row the shift uses
	// up the entire width of 2147483647, so nothing is copied and no sum may overflow on the way.
	const struct {
		int srcX, srcY, destX, destY, width, height;
		std::vector<uint32_t> expected; // the 3 x 3 destination, 0 where nothing came
	} cases[] = {
		{0, 0, 0, 0, 2, 2, {1, 2, 0, 4, 5, 0, 0, 0, 0}},
		{1, 1, 0, 0, 5, 5, {5, 6, 0, 8, 9, 0, 0, 0, 0}},
		// a negative source start moves the destination and shortens the block
		{-1, 0, 0, 0, 3, 1, {0, 1, 2, 0, 0, 0, 0, 0, 0}},
		// a negative destination start moves the source
		{0, 0, -2, -1, 3, 3, {6, 0, 0, 9, 0, 0, 0, 0, 0}},
		{0, 0, 3, 0, 3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
		{0, 0, 0, 0, -1, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
		{-2147483647, 0, 0, 0, 2147483647, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
	};
	KIVOImage source;
	MakeNumbered(source, 3, 3);
	for (const auto& c : cases) {
		KIVOImage dest;
		ASSERT_TRUE(dest.InitBlank(3, 3, QXPackedColor::RGBA_8888, ZKPixel::TRUECOLOR));
		dest.CopyBitsFrom(source, c.srcX, c.srcY, c.destX, c.destY, c.width, c.height);
		EXPECT_THAT(RawPixels(dest), ElementsAreArray(c.expected)) << c.srcX << "," << c.srcY << " -> " << c.destX << "," << c.destY;
	}

	KIVOImage other;
	ASSERT_TRUE(other.InitBlank(3, 3, QXPackedColor::RGB_888, ZKPixel::TRUECOLOR));
	// Differing colour formats copy nothing at all; there is no conversion on this path.
	other.CopyBitsFrom(source, 0, 0, 0, 0, 3, 3);
	EXPECT_THAT(RawPixels(other), ElementsAreArray(std::vector<uint32_t>(9, 0)));
	KIVOImage index4;
	KIVOImage index4Dest;
	MakeNumbered(index4, 3, 3, ZKPixel::INDEX_4);
	ASSERT_TRUE(index4Dest.InitBlank(3, 3, QXPackedColor::RGBA_8888, ZKPixel::INDEX_4));
	// Matching formats are not enough for INDEX_4: this copy leaves the destination at zero.
	// Moving 4-bit pixels is covered by the ResizeCanvas test.
	index4Dest.CopyBitsFrom(index4, 0, 0, 0, 0, 3, 3);
	EXPECT_THAT(RawPixels(index4Dest), ElementsAreArray(std::vector<uint32_t>(9, 0)));
}

TEST_F(Image, CopyRectResamplesMirrorsAndClips) {
	KIVOImage source;
	MakeImage(source, 2, 2, {RED, GREEN, BLUE, WHITE});

	// Doubling samples the source at x = 0, 0.5, 1 and 1.5, and the last stays on the edge pixel.
	// Linear at 0.5 moves by 255 * 127 / 256 = 126.5, rounded down: green rises to 126 (0x7E) and
	// red falls to 128 (0x80). Clipping must not change the scale: a destination from -2 to 2
	// shows only its samples at 1 and 1.5, both GREEN. With the source from -2 to 2, the first
	// pixel samples outside and stays 0.
	const struct {
		const char* what;
		QXMetaRect<int> srcRect;
		QXMetaRect<int> destRect;
		uint32_t filter;
		uint32_t destWidth;
		std::vector<uint32_t> expected;
	} cases[] = {
		{"same size: a block copy", ImageRect(0, 0, 2, 2), ImageRect(1, 0, 3, 2), KIVOImage::FILTER_LINEAR, 3, {0, RED, GREEN, 0, BLUE, WHITE}},
		{"mirrored on x", ImageRect(2, 0, 0, 2), ImageRect(0, 0, 2, 2), KIVOImage::FILTER_NEAREST, 2, {GREEN, RED, WHITE, BLUE}},
		{"mirrored on y", ImageRect(0, 0, 2, 2), ImageRect(0, 2, 2, 0), KIVOImage::FILTER_NEAREST, 2, {BLUE, WHITE, RED, GREEN}},
		// pixels sample at their corners: the half-way samples weigh 127
		{"doubled, nearest", ImageRect(0, 0, 2, 1), ImageRect(0, 0, 4, 1), KIVOImage::FILTER_NEAREST, 4, {RED, RED, GREEN, GREEN}},
		// half-way from red to green each channel moves 127/256 of the way
		{"doubled, linear", ImageRect(0, 0, 2, 1), ImageRect(0, 0, 4, 1), KIVOImage::FILTER_LINEAR, 4,
			{RED, 0xFF007E80, GREEN, GREEN}},
		{"mirrored and doubled", ImageRect(2, 0, 0, 1), ImageRect(0, 0, 4, 1), KIVOImage::FILTER_NEAREST, 4, {GREEN, GREEN, RED, RED}},
		// the destination hangs off the left edge: its visible half takes
		// the source's right half, mirrored or not
		{"clipped", ImageRect(0, 0, 2, 1), ImageRect(-2, 0, 2, 1), KIVOImage::FILTER_NEAREST, 2, {GREEN, GREEN}},
		{"clipped and mirrored", ImageRect(2, 0, 0, 1), ImageRect(-2, 0, 2, 1), KIVOImage::FILTER_NEAREST, 2, {RED, RED}},
		{"source clipped", ImageRect(-2, 0, 2, 1), ImageRect(0, 0, 2, 1), KIVOImage::FILTER_NEAREST, 2, {0, RED}},
		{"outside", ImageRect(0, 0, 2, 2), ImageRect(5, 5, 9, 9), KIVOImage::FILTER_NEAREST, 2, {0, 0, 0, 0}},
	};
	for (const auto& c : cases) {
		KIVOImage dest;
		// The expected list sets the height: six colours at width 3 make two rows.
		const uint32_t height = static_cast<uint32_t>(c.expected.size()) / c.destWidth;
		ASSERT_TRUE(dest.InitBlank(c.destWidth, height, QXPackedColor::RGBA_8888, ZKPixel::TRUECOLOR));
		dest.CopyRect(source, c.srcRect, c.destRect, c.filter);
		EXPECT_THAT(ImageColors(dest), ElementsAreArray(c.expected)) << c.what;
	}

	// a script's rectangle may span the whole int range
	KIVOImage dest;
	ASSERT_TRUE(dest.InitBlank(2, 2, QXPackedColor::RGBA_8888, ZKPixel::TRUECOLOR));
	// These edges are 2^32 - 1 apart, more than an int can hold, so widths must be computed in a
	// wider type. Nothing is compared; the two calls only have to finish. The lowest int is
	// written as a subtraction because 2147483648 is not an int literal.
	dest.CopyRect(source, ImageRect(-2147483647 - 1, 0, 2147483647, 2), ImageRect(0, 0, 2, 2), KIVOImage::FILTER_LINEAR);
	dest.CopyRect(source, ImageRect(0, 0, 2, 2), ImageRect(2147483647, -2147483647 - 1, -2147483647 - 1, 2147483647), KIVOImage::FILTER_LINEAR);
}

TEST_F(Image, BleedRectGivesARegionABorderOfItsOwnEdges) {
	KIVOImage image;
	ASSERT_TRUE(image.InitBlank(4, 4, QXPackedColor::RGBA_8888, ZKPixel::TRUECOLOR));
	image.WritePixel(1, 1, 1);
	image.WritePixel(2, 1, 2);
	image.WritePixel(1, 2, 3);
	image.WritePixel(2, 2, 4);
	// The region is the 2 x 2 block in the middle. Each side is copied one pixel outwards and each
	// corner pixel also fills the diagonal neighbour, which keeps filtering at the region's edge
	// from picking up foreign pixels.
	image.BleedRect(1, 1, 3, 3);
	EXPECT_THAT(RawPixels(image), ElementsAreArray({1u, 1u, 2u, 2u, 1u, 1u, 2u, 2u, 3u, 3u, 4u, 4u, 3u, 3u, 4u, 4u}));

	// at the image's edge there is nowhere to bleed to
	KIVOImage edge;
	MakeNumbered(edge, 2, 2);
	// The rectangle is clipped to the image first, which leaves no room for a border, so nothing
	// changes.
	edge.BleedRect(-5, -5, 9, 9);
	EXPECT_THAT(RawPixels(edge), ElementsAreArray({1u, 2u, 3u, 4u}));
	// A region of one pixel bleeds right, down and diagonally, which covers the other three
	// pixels.
	edge.BleedRect(0, 0, 1, 1);
	EXPECT_THAT(RawPixels(edge), ElementsAreArray({1u, 1u, 1u, 1u}));
}

TEST_F(Image, FillCircleDrawsTheMidpointCircle) {
	KIVOImage dot;
	ASSERT_TRUE(dot.InitBlank(3, 3, QXPackedColor::RGBA_8888, ZKPixel::TRUECOLOR));
	// The centre is cut down to whole pixels, not rounded: (1.9, 1.2) becomes (1, 1). Radius 0
	// still draws that one pixel.
	dot.FillCircle(1.9f, 1.2f, 0.0f, RED);
	EXPECT_THAT(ImageColors(dot), ElementsAreArray({0u, 0u, 0u, 0u, RED, 0u, 0u, 0u, 0u}));

	KIVOImage disc;
	ASSERT_TRUE(disc.InitBlank(5, 5, QXPackedColor::A_8, ZKPixel::TRUECOLOR));
	// A_8 keeps only the colour's alpha, so a filled pixel reads 255. At radius 2 the rows two
	// away from the centre reach one pixel to each side, which leaves just the four corners empty.
	disc.FillCircle(2, 2, 2, 0xFF000000);
	EXPECT_THAT(RawPixels(disc), ElementsAreArray({
		0u, 255u, 255u, 255u, 0u,
		255u, 255u, 255u, 255u, 255u,
		255u, 255u, 255u, 255u, 255u,
		255u, 255u, 255u, 255u, 255u,
		0u, 255u, 255u, 255u, 0u,
	}));

	// one far larger than the image covers it, and ends
	KIVOImage covered;
	ASSERT_TRUE(covered.InitBlank(3, 2, QXPackedColor::A_8, ZKPixel::TRUECOLOR));
	// 3e9 lies beyond the int range, so the radius cannot simply be cast to int, and a loop over
	// the whole radius would take billions of steps.
	covered.FillCircle(1, 1, 3e9f, 0xFF000000);
	EXPECT_THAT(RawPixels(covered), ElementsAreArray(std::vector<uint32_t>(6, 255)));
	// Nothing is compared here; the call must return although centre and radius are both out of
	// int range.
	covered.FillCircle(-3e9f, 3e9f, 3e9f, 0);
}

// The midpoint walk itself, step by step, as the pixels to compare with:
// the column and row through the centre, then four spans per step.
std::vector<uint32_t> WalkedCircle(int width, int height, int64_t cx, int64_t cy, int64_t r) {
	std::vector<uint32_t> pixels(static_cast<size_t>(width * height), 0);
	// Both ends are included and may come in either order, as a negative radius swaps them. Pixels
	// outside the picture are skipped one at a time, which is slow but leaves no clipping
	// arithmetic to get wrong.
	auto span = [&](int64_t x0, int64_t x1, int64_t y) {
		for (int64_t x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
			if (x >= 0 && x < width && y >= 0 && y < height) pixels[static_cast<size_t>(y * width + x)] = 255;
		}
	};
	for (int64_t row = std::min(cy - r, cy + r); row <= std::max(cy - r, cy + r); ++row) span(cx, cx, row);
	span(cx - r, cx + r, cy);
	// At the top of the loop ddx is 2 * px + 1, ddy is -2 * py, and f is px² + py² - r² + 2 * px -
	// py + 1, the midpoint test for the next step. A negative f keeps py; otherwise py shrinks by
	// one. Changing one of these updates without the others breaks the curve.
	int64_t f = 1 - r, ddx = 1, ddy = -2 * r, px = 0, py = r;
	// For a radius of 0 or less the loop never runs, and only the column and row drawn above
	// remain.
	while (px < py) {
		if (f >= 0) {
			py -= 1;
			ddy += 2;
			f += ddy;
		}
		px += 1;
		ddx += 2;
		f += ddx;
		// One step of an eighth of the circle gives four spans: two near the top and bottom, and
		// two with px and py swapped near the middle. The last step can draw rows again, which
		// does no harm as each write stores the same 255.
		span(cx - px, cx + px, cy + py);
		span(cx - px, cx + px, cy - py);
		span(cx - py, cx + py, cy + px);
		span(cx - py, cx + py, cy - px);
	}
	return pixels;
}

TEST_F(Image, FillCircleGivesTheWalksPixelsForEveryRadiusAndCentre) {
	const int width = 9;
	const int height = 7;
	// The ranges take in negative radii, centres on all sides of the picture, and circles that
	// miss it, cross it or cover it.
	for (int r = -3; r <= 40; ++r) {
		for (int cx : {-30, -4, 0, 3, 8, 11, 35}) {
			for (int cy : {-25, -2, 0, 4, 6, 9, 30}) {
				KIVOImage image;
				ASSERT_TRUE(image.InitBlank(width, height, QXPackedColor::A_8, ZKPixel::TRUECOLOR));
				image.FillCircle(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(r), 0xFF000000);
				// the early refusal of circles left of or above the image holds for negative radii too
				const bool refused = cx + r < 0 || cy + r < 0 || cx - r >= width || cy - r >= height;
				// The refusal matters for negative radii: with centre (0, 0) and radius -3 the
				// walk would draw a cross, but 0 + -3 is below 0, so the image must stay blank.
				const std::vector<uint32_t> expected = refused ? std::vector<uint32_t>(width * height, 0) : WalkedCircle(width, height, cx, cy, r);
				// ASSERT stops at the first differing circle, so one mistake does not print
				// thousands of pixel lists.
				ASSERT_EQ(RawPixels(image), expected) << "centre " << cx << ", " << cy << " radius " << r;
			}
		}
	}
}

// A centre a radius away: the work is the image's, not the circle's. Near
// 1e9 floats step by 64, so edges sit 64 pixels in. The top and bottom of a
// midpoint circle are flat runs about the root of the radius long.
TEST_F(Image, FillCircleFarAwayDrawsTheEdgeThatReachesTheImage) {
	// The edge follows from centre and radius: 1000000064 - 1e9 = 64 is the top row of the circle
	// from below. For the corner case the centre is 1e9 * √2, about 1414213562.4, from (0, 0), so
	// the radius reaches 69.6 pixels further; on the diagonal that is x + y = 69.6 * √2, about
	// 98.5, hence the limit of 98.
	const struct {
		const char* name;
		uint32_t width;
		uint32_t height;
		float x;
		float y;
		float radius;
		bool (*filled)(uint32_t x, uint32_t y);
	} cases[] = {
		{"from far below", 9, 70, 4, 1000000064.0f, 1e9f, [](uint32_t, uint32_t y) { return y >= 64; }},
		{"from far above", 9, 70, 4, -999999936.0f, 1e9f, [](uint32_t, uint32_t y) { return y <= 64; }},
		{"from far left", 70, 7, -999999936.0f, 3, 1e9f, [](uint32_t x, uint32_t) { return x <= 64; }},
		// the edge crosses the corner at 45 degrees, about 69.6 pixels from it
		{"from far up left", 128, 128, -1e9f, -1e9f, 1414213632.0f, [](uint32_t x, uint32_t y) { return x + y <= 98; }},
		{"the largest radius", 128, 128, -1e9f, -1e9f, 3e9f, [](uint32_t, uint32_t) { return true; }},
	};
	for (const auto& c : cases) {
		KIVOImage image;
		ASSERT_TRUE(image.InitBlank(c.width, c.height, QXPackedColor::A_8, ZKPixel::TRUECOLOR));
		image.FillCircle(c.x, c.y, c.radius, 0xFF000000);
		uint32_t wrong = 0;
		for (uint32_t y = 0; y < c.height; ++y) {
			for (uint32_t x = 0; x < c.width; ++x) {
				// The count goes up for each wrong pixel, but only the first is reported, since a
				// misplaced edge could otherwise print up to 16384 failures.
				if ((image.ReadPixel(x, y) != 0) != c.filled(x, y) && wrong++ == 0) ADD_FAILURE() << c.name << ": first wrong pixel " << x << ", " << y;
			}
		}
		EXPECT_EQ(wrong, 0u) << c.name;
	}
}

TEST_F(Image, CompareMatchesColourHistograms) {
	KIVOImage image;
	// Six colours on sixteen pixels leave ten pixels at 0, and those count in the histograms too.
	MakeImage(image, 4, 4, {RED, GREEN, BLUE, WHITE, RED, RED});
	KIVOImage copy;
	copy.Copy(image);
	EXPECT_TRUE(image.Compare(copy));
	// the same colours in another order have the same histograms
	KIVOImage shuffled;
	MakeImage(shuffled, 4, 4, {WHITE, RED, RED, GREEN, BLUE, RED});
	EXPECT_TRUE(image.Compare(shuffled));
	// Turns one of the zero pixels white, which changes the counts and so the result.
	copy.SetColor32(3, 3, WHITE);
	EXPECT_FALSE(image.Compare(copy));
	KIVOImage other;
	MakeImage(other, 4, 3, {});
	EXPECT_FALSE(image.Compare(other));
}

TEST_F(Image, MipReduceAveragesBlocksAndDropsAnOddEdge) {
	KIVOImage single;
	MakeImage(single, 1, 1, {RED});
	// A 1 x 1 image cannot be halved; the call returns false and leaves the picture as it was.
	EXPECT_FALSE(single.MipReduce());
	EXPECT_EQ(single.GetWidth(), 1u);

	KIVOImage square;
	// Only the upper left 2 x 2 block counts: (4 + 8 + 12 + 16) / 4 = 10, or 0x0A, in each
	// channel. The white third row and column would brighten the result if they leaked in.
	MakeImage(square, 3, 3, {0x04040404, 0x08080808, WHITE, 0x0C0C0C0C, 0x10101010, WHITE, WHITE, WHITE, WHITE});
	ASSERT_TRUE(square.MipReduce());
	EXPECT_EQ(square.GetWidth(), 1u);
	EXPECT_EQ(square.GetHeight(), 1u);
	EXPECT_EQ(square.GetColor32(0, 0), 0x0A0A0A0Au);

	KIVOImage column;
	// With a width of 1 the pixels are averaged in pairs down the column: (2 + 4) / 2 = 3, and 255
	// with 0 gives 127.5, cut to 0x7F.
	MakeImage(column, 1, 4, {0x02020202, 0x04040404, RED, BLUE});
	ASSERT_TRUE(column.MipReduce());
	EXPECT_EQ(column.GetWidth(), 1u);
	EXPECT_THAT(ImageColors(column), ElementsAreArray({0x03030303u, 0xFF7F007Fu}));
}

TEST_F(Image, ResizeCanvasPlacesTheSourceAndZeroesTheRest) {
	KIVOImage source;
	ASSERT_TRUE(source.InitBlank(100, 60, QXPackedColor::RGB_888, ZKPixel::TRUECOLOR));
	// Filled white so that the zeroes checked beyond x 99 and y 59 can only be padding.
	source.FillRect(ImageRect(0, 0, 100, 60), WHITE);
	KIVOImage padded;
	padded.ResizeCanvas(source, ImageRect(0, 0, 128, 64));
	EXPECT_EQ(padded.GetWidth(), 128u);
	EXPECT_EQ(padded.GetHeight(), 64u);
	EXPECT_EQ(padded.GetColorFormat(), QXPackedColor::RGB_888);
	EXPECT_EQ(padded.GetColor32(99, 59), WHITE);
	EXPECT_EQ(padded.ReadPixel(100, 59), 0u);
	EXPECT_EQ(padded.ReadPixel(99, 60), 0u);

	// a shifted canvas, indexed (palette kept), odd shifts of 4-bit pixels included
	for (uint32_t pixelFmt : {ZKPixel::INDEX_8, ZKPixel::INDEX_4}) {
		KIVOImage numbered;
		MakeNumbered(numbered, 3, 2, pixelFmt);
		numbered.SetPaletteColor(6, GREEN);
		KIVOImage canvas;
		// The rectangle is in the source's coordinates: canvas pixel (x, y) shows source pixel (x
		// - 1, y + 1). The canvas is 4 x 2; its first row is one empty pixel and then 4, 5, 6, and
		// its second lies below the source.
		canvas.ResizeCanvas(numbered, ImageRect(-1, 1, 3, 3));
		EXPECT_EQ(canvas.GetPixelFormat(), pixelFmt);
		EXPECT_THAT(RawPixels(canvas), ElementsAreArray({0u, 4u, 5u, 6u, 0u, 0u, 0u, 0u})) << pixelFmt;
		EXPECT_EQ(canvas.GetColor32(3, 0), GREEN);
	}

	// into itself; a canvas too large keeps the old picture
	source.ResizeCanvas(source, ImageRect(50, 30, 52, 31));
	EXPECT_EQ(source.GetWidth(), 2u);
	EXPECT_EQ(source.GetColor32(1, 0), WHITE);
	// Unlike a refused InitBlank, which empties the image, a refused resize leaves the 2 x 1
	// picture alone.
	source.ResizeCanvas(source, ImageRect(-2147483647 - 1, 0, 2147483647, 70000));
	EXPECT_EQ(source.GetWidth(), 2u);
}

TEST_F(Image, ConversionsKeepIndicesAndMoveColours) {
	KIVOImage indexed;
	MakeNumbered(indexed, 2, 1, ZKPixel::INDEX_8);
	indexed.SetPaletteColor(1, 0x80FF8040);
	KIVOImage converted;
	// For an indexed image the palette is converted and the indices stay. RGBA_4444 keeps the top
	// four bits of each channel and reads them back with zeroes below, so 0xFF becomes 0xF0 while
	// 0x80 and 0x40 survive.
	converted.ConvertColors(indexed, QXPackedColor::RGBA_4444);
	EXPECT_EQ(converted.GetPixelFormat(), ZKPixel::INDEX_8);
	EXPECT_THAT(RawPixels(converted), ElementsAreArray({1u, 2u}));
	EXPECT_EQ(converted.GetPaletteColor(1), 0x80F08040u);

	KIVOImage truecolor;
	MakeImage(truecolor, 2, 1, {0x80FF8040, WHITE});
	// RGB_565 keeps 5, 6 and 5 bits, so white reads back as F8, FC, F8, and the lost alpha as
	// 0xFF.
	converted.ConvertColors(truecolor, QXPackedColor::RGB_565);
	EXPECT_THAT(ImageColors(converted), ElementsAreArray({0xFFF88040u, 0xFFF8FCF8u}));
	// Converts in place. Going back to a wider format does not restore the dropped bits.
	converted.ConvertColors(converted, QXPackedColor::RGBA_8888);
	EXPECT_THAT(ImageColors(converted), ElementsAreArray({0xFFF88040u, 0xFFF8FCF8u}));

	KIVOImage grey;
	MakeImage(grey, 2, 1, {0x80FF0000, 0x400000FF});
	// The weighted sums are cut, not rounded: 17.85 gives 17 (0x11) and 53.55 gives 53 (0x35).
	grey.ConvertToGrayScale();
	// 0.07 of blue is 17.85, 0.21 of red 53.55; alpha kept
	EXPECT_THAT(ImageColors(grey), ElementsAreArray({0x80111111u, 0x40353535u}));
}

TEST_F(Image, OwnershipMovesWithTakeAndABorrowedBitmapIsNeverFreed) {
	// Lives on the stack, outside the block below, so it is still readable after both images are
	// destroyed, and an image that freed it would corrupt memory.
	uint32_t pixels[4] = {RED, GREEN, BLUE, WHITE};
	{
		KIVOImage borrowed;
		ASSERT_TRUE(borrowed.InitFromBitmap(pixels, 2, 2, QXPackedColor::RGBA_8888, false));
		// A borrowed bitmap is written in place, so this shows up in the caller's array after the
		// block.
		borrowed.SetColor32(0, 0, WHITE);
		KIVOImage taker;
		// Take hands over the pointer itself, and the duty not to free it must go along with it.
		taker.Take(borrowed);
		EXPECT_FALSE(borrowed.HasBitmap());
		EXPECT_EQ(taker.GetBitmap(), reinterpret_cast<uint8_t*>(pixels));
	}
	EXPECT_EQ(pixels[0], WHITE);

	KIVOImage copied;
	ASSERT_TRUE(copied.InitFromBitmap(pixels, 2, 2, QXPackedColor::RGBA_8888, true));
	// With the last argument true the image has its own copy, so this change must not reach it.
	pixels[3] = 0;
	EXPECT_EQ(copied.GetColor32(1, 1), WHITE);
	// A null bitmap is refused, and the picture held before is dropped as well.
	EXPECT_FALSE(copied.InitFromBitmap(nullptr, 2, 2, QXPackedColor::RGBA_8888, true));
	EXPECT_FALSE(copied.HasBitmap());

	KIVOImage sub;
	MakeNumbered(sub, 3, 3);
	// The size comes back in bytes: 2 x 2 pixels of 4 bytes make 16, so four values. The filler
	// 0xEEEEEEEE would show up in the result if a pixel were left unwritten.
	std::vector<uint32_t> buffer(sub.GetSubImageSize(ImageRect(2, 1, 0, 3)) / 4, 0xEEEEEEEE);
	ASSERT_EQ(buffer.size(), 4u);
	// The rectangle is flipped on x but only put in order, not mirrored: rows 1 and 2 come out
	// left to right as 4, 5 and 7, 8, packed without the source's third column.
	sub.GetSubImage(ImageRect(2, 1, 0, 3), buffer.data());
	EXPECT_THAT(buffer, ElementsAreArray({4u, 5u, 7u, 8u}));
}
