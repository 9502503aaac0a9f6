/*
 * Checks how KIVOImage loads and writes PNG and JPEG pictures, and that a KIVOTexture refuses the
 * same oversized files. The tests build file bytes in memory from a pixel function, sometimes
 * damage them or change the declared size, and run them through a stream into the loader. The
 * decoded pixels are then compared with the same function, and whatever the loader printed is
 * captured and compared too, an empty string meaning a silent load. A refused file must leave the
 * image without a bitmap. The pixel budget is static state shared by all images, so the test that
 * lowers it sets the default again afterwards.
 */
#include "kivo-sim/gfx/ImageFileFixtures.h"
#include "kivo-sim/sim/SimTestContext.h"

#include "kivo-sim/gfx/KIVOImage.h"
#include "kivo-sim/gfx/KIVOTexture.h"
#include "qx-util/streams/QXByteStream.h"
#include "qx-util/files/QXFileStream.h"
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/ZipFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {

// A stream over fixture bytes.
class BytesStream : public QXByteStream {
public:
	explicit BytesStream(std::string bytes) : mBytes(std::move(bytes)) {
		// The first number is the room in the buffer, the second how much of it already holds
		// data. Equal numbers make the whole string readable at once; the writing tests pass 0
		// instead and ask GetLength afterwards.
		SetBuffer(&mBytes[0], static_cast<uint32_t>(mBytes.size()), static_cast<uint32_t>(mBytes.size()));
	}

private:
	// The stream works on this string's own storage, so the string must not be resized or
	// reassigned once the constructor has run.
	std::string mBytes;
};

// The PNG declaring another size (8-bit RGBA), its data left as it was.
std::string WithPngSize(const std::string& png, uint32_t width, uint32_t height) {
	// The five trailing bytes are bit depth 8, colour type 6, then compression, filter and
	// interlace methods of 0. The explicit length 5 keeps the zero bytes, since a plain literal
	// would end after the second byte.
	return ReplacePngChunk(png, "IHDR", BigEndian32(width) + BigEndian32(height) + std::string("\x08\x06\0\0\0", 5));
}

// The PNG with a tEXt chunk after its header that declares the size and
// holds a few bytes, where the file then ends.
std::string PngWithTextOf(const std::string& png, uint32_t size) {
	// The signature takes 8 bytes and the header chunk 25: 4 of length, 4 of type, 13 of data and
	// 4 of CRC. After the declared size come the type "tEXt" and only the 7 bytes "Comment".
	return png.substr(0, 8 + 25) + BigEndian32(size) + "tEXtComment";
}

// The JPEG whose frame header (baseline or progressive) declares another size.
std::string WithJpegSize(std::string jpeg, uint16_t width, uint16_t height) {
	size_t frame = jpeg.find("\xFF\xC0");
	if (frame == std::string::npos) frame = jpeg.find("\xFF\xC2");
	// An empty result means that no frame header was found; the memory test asserts against it
	// before it loads anything.
	if (frame == std::string::npos) return "";
	// Marker, segment length and sample precision take the first 5 bytes of the segment. Height
	// follows before width, both high byte first, so 8192 (0x2000) is stored as 0x20, 0x00.
	jpeg[frame + 5] = static_cast<char>(height >> 8);
	jpeg[frame + 6] = static_cast<char>(height);
	jpeg[frame + 7] = static_cast<char>(width >> 8);
	jpeg[frame + 8] = static_cast<char>(width);
	return jpeg;
}

// The most memory the process has held so far.
uint64_t PeakResidentBytes() {
	rusage usage {};
	getrusage(RUSAGE_SELF, &usage);
	// Linux reports ru_maxrss in kilobytes, hence the factor. The value is a high-water mark that
	// never falls, so the difference of two readings shows only growth beyond the earlier peak.
	return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

// Every channel is cut to its low 8 bits, so the formulas that feed it may run out of range and
// wrap: red for x = 7 in Pattern is 285 and becomes 29. Alpha lands in the top byte and red in the
// lowest.
uint32_t ComposeColor(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
	return QXPackedColor::ComposeRGBA32(r & 0xFF, g & 0xFF, b & 0xFF, a & 0xFF);
}

// a colour of its own for every pixel of a file's picture
uint32_t Pattern(uint32_t x, uint32_t y) {
	// Pixel (1, 1) gets red 45, green 57, blue 18 and alpha 252. Alpha is 255 along the top row
	// and left column and drops as x * y grows, so files with an alpha channel exercise
	// translucent pixels as well.
	return ComposeColor(x * 40 + 5, y * 50 + 7, (x + y) * 9, 255 - x * y * 3);
}

// Reads row by row through GetColor32, which resolves palettes and packed formats, so images that
// store their pixels differently can still compare equal.
std::vector<uint32_t> Colors(const KIVOImage& image) {
	std::vector<uint32_t> colors;
	for (uint32_t y = 0; y < image.GetHeight(); ++y) {
		for (uint32_t x = 0; x < image.GetWidth(); ++x) colors.push_back(image.GetColor32(x, y));
	}
	return colors;
}

// Copies the stored bytes as they are. Two results are comparable only when both images have the
// same size and format.
std::vector<uint8_t> Bitmap(const KIVOImage& image) {
	return std::vector<uint8_t>(image.GetBitmap(), image.GetBitmap() + image.GetBitmapSize());
}

// A palette of count entries, entry i a colour of its own, with alpha when asked.
std::vector<uint32_t> Palette(int count, bool alpha) {
	std::vector<uint32_t> entries;
	for (int i = 0; i < count; ++i) entries.push_back(ComposeColor(i * 13, 200 - i * 7, i * 5 + 1, alpha ? 255 - i * 11 : 255));
	return entries;
}

// googletest constructs a new fixture for each test, so mContext starts afresh every time. Static
// settings such as the pixel budget do not, and a test that changes one has to put it back.
class ImageFiles : public ::testing::Test {
protected:
	// Loads the bytes through a stream, as every source does.
	void Load(KIVOImage& image, const std::string& bytes, uint32_t transform) {
		// The stream and its bytes are gone when this returns, so the checks that follow rely on
		// the image owning its pixels.
		BytesStream stream(bytes);
		image.LoadFromStream(stream, transform);
	}

	// What loading the bytes logged.
	std::string LoadLogged(KIVOImage& image, const std::string& bytes, uint32_t transform = 0) {
		return CapturedOutput([&] { Load(image, bytes, transform); });
	}

	SimTestContext mContext;
};

} // namespace

TEST_F(ImageFiles, SignaturesNotNamesTellTheFormat) {
	const std::string png = MakePng({2, 2, 6, 8, false, {}, false, Pattern});
	for (size_t i = 0; i < 8; ++i) {
		std::string bent = png;
		// One flipped bit is enough to break the match: at byte 1 it turns 'P' (0x50) into 'p'
		// (0x70).
		bent[i] = static_cast<char>(bent[i] ^ 0x20);
		BytesStream stream(bent);
		EXPECT_FALSE(KIVOImage::IsPng(stream)) << "byte " << i;
		KIVOImage image;
		EXPECT_EQ(LoadLogged(image, bent), "") << "an unknown signature is not reported";
		EXPECT_FALSE(image.HasBitmap());
	}

	for (uint32_t fourth = 0; fourth < 256; ++fourth) {
		BytesStream stream(std::string("\xFF\xD8\xFF", 3) + static_cast<char>(fourth));
		// The fourth byte must be one of the sixteen application markers, 0xE0 to 0xEF. Four bytes
		// are all the stream holds, so the decision cannot depend on anything after them.
		EXPECT_EQ(KIVOImage::IsJpg(stream), fourth >= 0xE0 && fourth <= 0xEF) << fourth;
	}
	// peeking leaves the cursor where it was, so decoding starts there
	BytesStream shifted("xx" + png);
	ASSERT_EQ(shifted.SetCursor(2), 0);
	EXPECT_TRUE(KIVOImage::IsPng(shifted));
	KIVOImage image;
	image.LoadFromStream(shifted, 0);
	EXPECT_EQ(image.GetColor32(1, 1), Pattern(1, 1));
	// Seven bytes are one short of the signature, so the check has to answer false for a stream
	// that ends inside it.
	BytesStream shortStream(png.substr(0, 7));
	EXPECT_FALSE(KIVOImage::IsPng(shortStream));
}

TEST_F(ImageFiles, PngKindsLoadIntoTheirFormats) {
	const uint32_t none = 0;
	const auto grey = [](uint32_t x, uint32_t y) { return (x * 60 + y * 30) & 0xFF; };
	// The 5 x 3 pictures reach index 10 at most; the 9 x 9 interlaced ones reach 32, which the
	// remainder wraps to 0, so the result fits 4 bits in both.
	const auto indices = [](uint32_t x, uint32_t y) { return (x + 3 * y) % 16; };
	const struct {
		const char* what;
		// The initialisers give width, height, PNG colour type, bit depth, interlacing, palette,
		// whether a tRNS chunk is written, and the pixel function. Colour types are 0 grey, 2 RGB,
		// 3 palette, 4 grey with alpha and 6 RGBA. For type 3 the function returns palette indices
		// instead of colours.
		PngPicture picture;
		uint32_t transform;
		// The number of palette entries decides this, not the file's bit depth: 5 entries at 8
		// bits a pixel load as INDEX_4, 17 entries as INDEX_8. The TRUECOLOR transform expands
		// either kind.
		uint32_t pixelFmt;
		// For an indexed image this is the format of the palette entries: RGB_888 without a tRNS
		// chunk, RGBA_8888 with one.
		uint32_t colorFmt;
		// The value GetColor32 must return. The quantized cases pack and unpack the source colour,
		// so that the low bits lost in a 16-bit format are missing on both sides of the
		// comparison.
		std::function<uint32_t(uint32_t, uint32_t)> expected;
	} cases[] = {
		{"RGBA", {5, 3, 6, 8, false, {}, false, Pattern}, none, ZKPixel::TRUECOLOR, QXPackedColor::RGBA_8888, Pattern},
		{"RGB", {5, 3, 2, 8, false, {}, false, Pattern}, none, ZKPixel::TRUECOLOR, QXPackedColor::RGB_888,
			[](uint32_t x, uint32_t y) { return Pattern(x, y) | 0xFF000000; }},
		{"RGB quantized", {5, 3, 2, 8, false, {}, false, Pattern}, KIVOImage::QUANTIZE, ZKPixel::TRUECOLOR, QXPackedColor::RGB_565,
			[](uint32_t x, uint32_t y) { return QXPackedColor::UnpackFromFormat(QXPackedColor::PackForFormat(Pattern(x, y), 2), 2); }},
		{"16-bit RGBA", {5, 3, 6, 16, false, {}, false, Pattern}, none, ZKPixel::TRUECOLOR, QXPackedColor::RGBA_8888, Pattern},
		{"16-bit RGBA quantized", {5, 3, 6, 16, false, {}, false, Pattern}, KIVOImage::QUANTIZE, ZKPixel::TRUECOLOR,
			QXPackedColor::RGBA_4444,
			[](uint32_t x, uint32_t y) { return QXPackedColor::UnpackFromFormat(QXPackedColor::PackForFormat(Pattern(x, y), 4), 4); }},
		// grey levels become alpha
		{"grey", {5, 3, 0, 8, false, {}, false, grey}, none, ZKPixel::TRUECOLOR, QXPackedColor::A_8,
			[&](uint32_t x, uint32_t y) { return grey(x, y) << 24; }},
		{"1-bit grey", {5, 3, 0, 1, false, {}, false, [](uint32_t x, uint32_t y) { return (x + y) & 1; }}, none,
			ZKPixel::TRUECOLOR, QXPackedColor::A_8, [](uint32_t x, uint32_t y) { return ((x + y) & 1) << 24; }},
		{"16 entries, 4 bits", {5, 3, 3, 4, false, Palette(16, false), false, indices}, none, ZKPixel::INDEX_4,
			QXPackedColor::RGB_888, [](uint32_t x, uint32_t y) { return Palette(16, false)[(x + 3 * y) % 16]; }},
		{"17 entries, 8 bits", {5, 3, 3, 8, false, Palette(17, false), false, [](uint32_t x, uint32_t y) { return (x * 4 + y) % 17; }},
			none, ZKPixel::INDEX_8, QXPackedColor::RGB_888, [](uint32_t x, uint32_t y) { return Palette(17, false)[(x * 4 + y) % 17]; }},
		{"16 entries, truecolour", {5, 3, 3, 4, false, Palette(16, false), false, indices}, KIVOImage::TRUECOLOR,
			ZKPixel::TRUECOLOR, QXPackedColor::RGB_888, [](uint32_t x, uint32_t y) { return Palette(16, false)[(x + 3 * y) % 16]; }},
		{"17 entries with tRNS, truecolour", {5, 3, 3, 8, false, Palette(17, true), true, indices}, KIVOImage::TRUECOLOR,
			ZKPixel::TRUECOLOR, QXPackedColor::RGBA_8888, [](uint32_t x, uint32_t y) { return Palette(17, true)[(x + 3 * y) % 16]; }},
		{"16 entries with tRNS", {5, 3, 3, 4, false, Palette(16, true), true, indices}, none, ZKPixel::INDEX_4,
			QXPackedColor::RGBA_8888, [](uint32_t x, uint32_t y) { return Palette(16, true)[(x + 3 * y) % 16]; }},
		{"1-bit palette", {5, 3, 3, 1, false, Palette(2, false), false, [](uint32_t x, uint32_t y) { return (x ^ y) & 1; }}, none,
			ZKPixel::INDEX_4, QXPackedColor::RGB_888, [](uint32_t x, uint32_t y) { return Palette(2, false)[(x ^ y) & 1]; }},
		{"2-bit palette", {5, 3, 3, 2, false, Palette(4, false), false, [](uint32_t x, uint32_t y) { return (x + y) % 4; }}, none,
			ZKPixel::INDEX_4, QXPackedColor::RGB_888, [](uint32_t x, uint32_t y) { return Palette(4, false)[(x + y) % 4]; }},
		{"8 bits, few entries", {5, 3, 3, 8, false, Palette(5, false), false, [](uint32_t x, uint32_t y) { return (x + y) % 5; }}, none,
			ZKPixel::INDEX_4, QXPackedColor::RGB_888, [](uint32_t x, uint32_t y) { return Palette(5, false)[(x + y) % 5]; }},
		{"interlaced 4-bit palette", {9, 9, 3, 4, true, Palette(16, false), false, indices}, none, ZKPixel::INDEX_4,
			QXPackedColor::RGB_888, [](uint32_t x, uint32_t y) { return Palette(16, false)[(x + 3 * y) % 16]; }},
		{"interlaced 2-bit palette", {9, 9, 3, 2, true, Palette(4, false), false, [](uint32_t x, uint32_t y) { return (x + y) % 4; }},
			none, ZKPixel::INDEX_4, QXPackedColor::RGB_888, [](uint32_t x, uint32_t y) { return Palette(4, false)[(x + y) % 4]; }},
	};
	for (const auto& c : cases) {
		KIVOImage image;
		EXPECT_EQ(LoadLogged(image, MakePng(c.picture), c.transform), "") << c.what;
		// Stops the test here on failure, so the pixel reads below never run on an image without a
		// bitmap.
		ASSERT_TRUE(image.HasBitmap()) << c.what;
		EXPECT_EQ(image.GetWidth(), c.picture.width) << c.what;
		EXPECT_EQ(image.GetHeight(), c.picture.height) << c.what;
		EXPECT_EQ(image.GetPixelFormat(), c.pixelFmt) << c.what;
		EXPECT_EQ(image.GetColorFormat(), c.colorFmt) << c.what;
		for (uint32_t y = 0; y < c.picture.height; ++y) {
			for (uint32_t x = 0; x < c.picture.width; ++x) {
				EXPECT_EQ(image.GetColor32(x, y), c.expected(x, y)) << c.what << " at " << x << "," << y;
			}
		}
	}

	// grey with alpha is not taken
	KIVOImage image;
	// Colour type 4 is passed over without a message, unlike a damaged file, which is reported.
	EXPECT_EQ(LoadLogged(image, MakePng({2, 2, 4, 8, false, {}, false, Pattern})), "");
	EXPECT_FALSE(image.HasBitmap());
}

// libpng pads a short palette to 256 entries of opaque black, so an index
// past the file's entries decodes as that; the engine's indexed pictures
// show the same as its true-colour ones, and as libpng's own expansion.
TEST_F(ImageFiles, AnIndexPastAShortPaletteIsOpaqueBlack) {
	const uint32_t opaqueBlack = 0xFF000000;
	const struct {
		const char* what;
		int bitDepth;
		int entries;
		// Used by the second pixel only. The first one always uses entry 1, which exists in each
		// palette here, so every picture mixes a valid index with one past the end.
		uint32_t index;
		uint32_t pixelFmt;
	} cases[] = {
		{"8 bits, 20 entries", 8, 20, 51, ZKPixel::INDEX_8},
		{"8 bits, 20 entries, the last index", 8, 20, 255, ZKPixel::INDEX_8},
		{"4 bits, 3 entries", 4, 3, 9, ZKPixel::INDEX_4},
		// kept in 4 bits: not the entry of the index's low bits
		{"8 bits, 5 entries", 8, 5, 0x87, ZKPixel::INDEX_4},
	};
	for (const auto& c : cases) {
		for (const bool transparency : {false, true}) {
			const std::vector<uint32_t> palette = Palette(c.entries, transparency);
			const std::string png = MakePng({2, 1, 3, c.bitDepth, false, palette, transparency,
				[&](uint32_t x, uint32_t) { return x ? c.index : 1u; }});
			for (const uint32_t transform : {0u, KIVOImage::TRUECOLOR, KIVOImage::PREMULTIPLY_ALPHA}) {
				KIVOImage image;
				Load(image, png, transform);
				ASSERT_TRUE(image.HasBitmap()) << c.what;
				// Only TRUECOLOR gives up the indices; premultiplying works on the palette and
				// leaves the pixel format alone.
				EXPECT_EQ(image.GetPixelFormat(), transform == KIVOImage::TRUECOLOR ? ZKPixel::TRUECOLOR : c.pixelFmt) << c.what;
				// Premultiplying scales the colour channels by alpha, so entry 1 no longer equals
				// its source and is not compared. Opaque black is unaffected, because zero
				// channels stay zero, and so the check of the second pixel holds for all three
				// transforms.
				if (transform != KIVOImage::PREMULTIPLY_ALPHA) {
					EXPECT_EQ(image.GetColor32(0, 0) & 0xFFFFFF, palette[1] & 0xFFFFFF) << c.what << " with " << transform;
				}
				// without a tRNS chunk every entry is opaque
				EXPECT_EQ(image.GetColor32(1, 0), opaqueBlack) << c.what << (transparency ? " with tRNS" : "") << " with "
															   << transform;
			}
		}
	}
}

// PNG interlacing spreads each 8 x 8 tile over seven passes. At 11 x 9 the tiles at the right and
// bottom are incomplete, so some passes have short or missing rows there.
TEST_F(ImageFiles, InterlacedFilesLoadAsTheirPlainTwins) {
	for (const int colorType : {2, 6}) {
		// Rows of an interlaced file fill up over several passes, so a transform applied to a
		// pixel more than once, or to a row still incomplete, would show as different bytes.
		for (const uint32_t transform : {KIVOImage::QUANTIZE, KIVOImage::PREMULTIPLY_ALPHA, KIVOImage::QUANTIZE | KIVOImage::PREMULTIPLY_ALPHA}) {
			KIVOImage plain;
			KIVOImage interlaced;
			Load(plain, MakePng({11, 9, colorType, 8, false, {}, false, Pattern}), transform);
			Load(interlaced, MakePng({11, 9, colorType, 8, true, {}, false, Pattern}), transform);
			ASSERT_TRUE(interlaced.HasBitmap());
			EXPECT_EQ(Bitmap(interlaced), Bitmap(plain)) << colorType << " with " << transform;
		}
	}
}

TEST_F(ImageFiles, PremultiplyAndPowTwoApplyToPalettesAndPictures) {
	KIVOImage palette;
	Load(palette, MakePng({4, 1, 3, 4, false, {0x80FF8040, 0x00FFFFFF, 0xFF102030}, true,
		[](uint32_t x, uint32_t) { return x % 3; }}), KIVOImage::PREMULTIPLY_ALPHA);
	ASSERT_EQ(palette.GetPixelFormat(), ZKPixel::INDEX_4);
	// The expected numbers follow channel * alpha >> 8. With alpha 0x80, 0xFF gives 32640 >> 8 =
	// 0x7F, 0x80 gives 0x40 and 0x40 gives 0x20; alpha itself is kept.
	EXPECT_EQ(palette.GetPaletteColor(0), 0x807F4020u);
	EXPECT_EQ(palette.GetPaletteColor(1), 0u);
	// Opaque entries lose one step as well: 0x10 * 0xFF is 4080, and 4080 >> 8 is 0x0F. A change
	// to rounding or to division by 255 would break this line.
	EXPECT_EQ(palette.GetPaletteColor(2), 0xFF0F1F2Fu);

	KIVOImage rgba;
	Load(rgba, MakePng({1, 1, 6, 8, false, {}, false, [](uint32_t, uint32_t) { return 0x80FF8040u; }}), KIVOImage::PREMULTIPLY_ALPHA);
	// The same colour as palette entry 0 must give the same result here, so palettes and
	// true-colour pixels have to share one formula.
	EXPECT_EQ(rgba.GetColor32(0, 0), 0x807F4020u);

	KIVOImage padded;
	// Each side grows to the next power of two, 100 to 128 and 60 to 64, with the picture staying
	// in the top left corner.
	Load(padded, MakePng({100, 60, 2, 8, false, {}, false, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; }}), KIVOImage::POW_TWO);
	ASSERT_EQ(padded.GetWidth(), 128u);
	EXPECT_EQ(padded.GetHeight(), 64u);
	EXPECT_EQ(padded.GetColor32(99, 59), 0xFFFFFFFFu);
	// ReadPixel returns the stored value. GetColor32 adds full alpha to an RGB pixel, so it would
	// show zeroed padding as opaque black instead of 0.
	EXPECT_EQ(padded.ReadPixel(100, 0), 0u);
	EXPECT_EQ(padded.ReadPixel(0, 60), 0u);
	EXPECT_EQ(padded.ReadPixel(127, 63), 0u);
}

TEST_F(ImageFiles, WrittenPngsLoadBackAsTheSamePixels) {
	const struct {
		uint32_t colorFmt;
		uint32_t pixelFmt;
		uint32_t loadedFmt;
	} cases[] = {
		{QXPackedColor::RGBA_8888, ZKPixel::TRUECOLOR, QXPackedColor::RGBA_8888},
		{QXPackedColor::RGB_888, ZKPixel::TRUECOLOR, QXPackedColor::RGB_888},
		{QXPackedColor::A_8, ZKPixel::TRUECOLOR, QXPackedColor::A_8},
		// the 16-bit formats go out widened to 8 bits a sample
		{QXPackedColor::RGB_565, ZKPixel::TRUECOLOR, QXPackedColor::RGB_888},
		{QXPackedColor::RGBA_4444, ZKPixel::TRUECOLOR, QXPackedColor::RGBA_8888},
		{QXPackedColor::RGBA_5551, ZKPixel::TRUECOLOR, QXPackedColor::RGBA_8888},
		// indexed images keep their palette and indices
		{QXPackedColor::RGBA_8888, ZKPixel::INDEX_4, QXPackedColor::RGBA_8888},
		{QXPackedColor::RGB_888, ZKPixel::INDEX_8, QXPackedColor::RGB_888},
	};
	for (const auto& c : cases) {
		KIVOImage image;
		ASSERT_TRUE(image.InitBlank(7, 3, c.colorFmt, c.pixelFmt));
		for (uint32_t i = 0; i < image.GetPaletteCount(); ++i) image.SetPaletteColor(i, Pattern(i, i + 1));
		for (uint32_t y = 0; y < 3; ++y) {
			for (uint32_t x = 0; x < 7; ++x) {
				if (c.pixelFmt == ZKPixel::TRUECOLOR) {
					image.SetColor32(x, y, Pattern(x, y));
				} else {
					// The largest index is 6 * 2 + 2 = 14, which fits the 16 values of a 4-bit
					// pixel, so the same pattern serves both indexed formats.
					image.WritePixel(x, y, x * 2 + y);
				}
			}
		}
		std::string bytes(4096, '\0');
		QXByteStream out;
		// A length of 0 makes the stream start empty, with the whole buffer as room for writing.
		out.SetBuffer(&bytes[0], static_cast<uint32_t>(bytes.size()), 0);
		ASSERT_TRUE(image.WritePNG(out)) << c.colorFmt << "/" << c.pixelFmt;
		// Cuts off the unused part of the buffer, so the loader sees exactly the file that was
		// written.
		bytes.resize(out.GetLength());

		KIVOImage loaded;
		Load(loaded, bytes, 0);
		EXPECT_EQ(loaded.GetPixelFormat(), c.pixelFmt);
		EXPECT_EQ(loaded.GetColorFormat(), c.loadedFmt);
		// Compared with what the source image holds, not with Pattern: the 16-bit formats already
		// dropped bits in SetColor32, and the file can only bring back what was left.
		EXPECT_EQ(Colors(loaded), Colors(image)) << c.colorFmt << "/" << c.pixelFmt;
	}
}

TEST_F(ImageFiles, WritingReportsWhatItCannotWrite) {
	KIVOImage image;
	ASSERT_TRUE(image.InitBlank(64, 64, QXPackedColor::RGBA_8888, ZKPixel::TRUECOLOR));
	// The multiplication wraps at 32 bits and scatters the colours, which leaves little for the
	// compressor to find in the 16384 bytes of pixels.
	for (uint32_t i = 0; i < 64 * 64; ++i) image.SetColor32(i % 64, i / 64, Pattern(i % 64, i / 64) * 2654435761u);

	// a stream with room for less than the file
	std::string bytes(100, '\0');
	QXByteStream small;
	// Signature, header chunk and end chunk take 8 + 25 + 12 = 45 of these 100 bytes. Another 12
	// frame a data chunk, so at most 43 are left for compressed pixels.
	small.SetBuffer(&bytes[0], 100, 0);
	bool written = true;
	EXPECT_THAT(CapturedOutput([&] { written = image.WritePNG(small); }), HasSubstr("PNG not written: the stream took less"));
	EXPECT_FALSE(written);

	// a file stream that did not open
	QXFileStream unopened;
	EXPECT_THAT(CapturedOutput([&] { written = image.WritePNG(unopened); }), HasSubstr("PNG not written"));
	EXPECT_FALSE(written);

	KIVOImage empty;
	// The stream passed in has already run out of room, yet the report has to name the missing
	// picture as the reason.
	EXPECT_THAT(CapturedOutput([&] { written = empty.WritePNG(small); }), HasSubstr("the image has no picture"));
	EXPECT_FALSE(written);
	// a format that names none makes no picture to write
	KIVOImage odd;
	// InitBlank refuses the unknown colour format and leaves the image as empty as a new one, so
	// writing it gives the same report as above.
	EXPECT_FALSE(odd.InitBlank(2, 2, 9, ZKPixel::TRUECOLOR));
	EXPECT_THAT(CapturedOutput([&] { written = odd.WritePNG(small); }), HasSubstr("the image has no picture"));
	EXPECT_FALSE(written);
}

TEST_F(ImageFiles, DamagedFilesLoadNothingAndAreReported) {
	const std::string png = MakePng({40, 30, 6, 8, false, {}, false, Pattern});
	const std::string jpeg = MakeJpeg(40, 30, false, Pattern);
	std::string badCrc = png;
	// The file ends with the 12-byte end chunk, and the 4 bytes before that are the previous
	// chunk's CRC. Offset size - 20 therefore falls in that chunk's data, which then no longer
	// matches its CRC.
	badCrc[png.size() - 20] ^= 0x55;
	std::string badHuffman = jpeg;
	// Inside compressed JPEG data a 0xFF byte stands for itself only when a zero follows it, so a
	// run of them cannot decode as picture data.
	for (size_t i = jpeg.size() / 2; i < jpeg.size() / 2 + 40; ++i) badHuffman[i] = static_cast<char>(0xFF);
	// a progressive file cut where a scan begins: the scans before it make a
	// blurred picture, which must not pass for the file's
	const std::string progressive = MakeJpeg(40, 30, false, Pattern, 0, true);
	const size_t firstScan = progressive.find("\xFF\xDA");
	// The search resumes 2 bytes on to step over the first scan's marker. Compressed data cannot
	// contain the pair by chance, since each 0xFF there is followed by a zero or a restart marker.
	const size_t secondScan = progressive.find("\xFF\xDA", firstScan + 2);
	ASSERT_NE(secondScan, std::string::npos);
	// the same file claiming 60000 x 60000: its decoder would ask for
	// gigabytes before the first scan
	std::string hugeProgressive = progressive;
	const size_t frame = hugeProgressive.find("\xFF\xC2");
	ASSERT_NE(frame, std::string::npos);
	// Offset 5 in the frame header holds height and then width, 2 bytes each; 0xEA60 is 60000.
	hugeProgressive.replace(frame + 5, 4, std::string("\xEA\x60\xEA\x60", 4));
	const struct {
		const char* what;
		std::string bytes;
		const char* report;
	} cases[] = {
		{"PNG cut in its header", png.substr(0, 20), "PNG data not loaded"},
		{"PNG cut in its data", png.substr(0, png.size() / 2), "PNG data not loaded"},
		{"PNG without its end", png.substr(0, png.size() - 12), "PNG data not loaded"},
		{"PNG with damaged data", badCrc, "PNG data not loaded"},
		{"PNG of 0 x 0", ReplacePngChunk(png, "IHDR", BigEndian32(0) + BigEndian32(0) + std::string("\x08\x06\0\0\0", 5)),
			"PNG data not loaded"},
		// libpng takes the size; its bytes do not fit 32 bits
		{"PNG of 65536 x 65536", ReplacePngChunk(png, "IHDR", BigEndian32(65536) + BigEndian32(65536) + std::string("\x08\x06\0\0\0", 5)),
			"PNG data not loaded: the picture is too large"},
		{"JPEG cut in its header", jpeg.substr(0, 30), "JPEG data not loaded"},
		{"JPEG cut in its data", jpeg.substr(0, jpeg.size() * 2 / 3), "JPEG data not loaded"},
		{"JPEG with damaged data", badHuffman, "JPEG data not loaded"},
		{"progressive JPEG without its later scans", progressive.substr(0, secondScan), "JPEG data not loaded"},
		{"JPEG without its end", jpeg.substr(0, jpeg.size() - 2), "JPEG data not loaded"},
		{"progressive JPEG of 60000 x 60000", hugeProgressive, "JPEG data not loaded: the picture is too large"},
	};
	for (const auto& c : cases) {
		KIVOImage image;
		// The image starts with a 2 x 2 picture, so the checks below also prove that a failed load
		// drops the old one instead of leaving it in place.
		ASSERT_TRUE(image.InitBlank(2, 2, QXPackedColor::RGBA_8888, ZKPixel::TRUECOLOR));
		EXPECT_THAT(LoadLogged(image, c.bytes, KIVOImage::QUANTIZE), HasSubstr(c.report)) << c.what;
		EXPECT_FALSE(image.HasBitmap()) << c.what;
		EXPECT_EQ(image.GetWidth(), 0u) << c.what;
	}
	// the process goes on, and so do good files
	KIVOImage image;
	Load(image, png, 0);
	EXPECT_EQ(image.GetColor32(39, 29), Pattern(39, 29));
	// The uncut progressive file loads silently, which shows that the refusals above come from the
	// cut and the changed size, not from the progressive kind.
	EXPECT_EQ(LoadLogged(image, progressive, 0), "");
	EXPECT_EQ(image.GetWidth(), 40u);
}

// A file of a few hundred bytes can declare a picture of gigabytes. Sizes
// past any texture or past the pixel budget are refused before anything is
// allocated; sizes within them take memory only as their data fills it:
// nothing is zeroed but padding, and a JPEG stops at the first sign that
// its data ends, where libjpeg would fill every remaining row in grey.
TEST_F(ImageFiles, HugeDeclaredPicturesCostNoMoreMemoryThanTheirData) {
	const std::string png = MakePng({4, 4, 6, 8, false, {}, false, Pattern});
	const std::string jpeg = MakeJpeg(16, 16, false, Pattern);
	const std::string greyJpeg = MakeJpeg(16, 16, true, Pattern);
	const std::string progressive = MakeJpeg(16, 16, false, Pattern, 0, true);
	const uint64_t budget = KIVOImage::DEFAULT_PIXEL_BUDGET;
	// 1,048,576 pixels. A picture of 2048 x 1024 has twice that. One of 1025 x 513 has only
	// 525,825 and would fit, but POW_TWO pads it to 2048 x 1024, so the budget has to be checked
	// against the padded size.
	const uint64_t small = 1 << 20;
	const char* const tooLarge = "not loaded: the picture is too large";
	const struct {
		const char* what;
		std::string bytes;
		uint64_t budget;
		uint32_t transform;
		const char* report;
	} cases[] = {
		{"PNG of 1,000,000 x 1,000", WithPngSize(png, 1000000, 1000), budget, 0, tooLarge},
		{"grey JPEG of 65,500 x 65,500", WithJpegSize(greyJpeg, 65500, 65500), budget, 0, tooLarge},
		{"progressive JPEG of 36,000 x 36,000", WithJpegSize(progressive, 36000, 36000), budget, 0, tooLarge},
		{"PNG of 32,769 x 1", WithPngSize(png, 32769, 1), budget, 0, tooLarge},
		{"PNG past the budget", WithPngSize(png, 2048, 1024), small, 0, tooLarge},
		{"JPEG past the budget", WithJpegSize(jpeg, 2048, 1024), small, 0, tooLarge},
		{"PNG padded past the budget", WithPngSize(png, 1025, 513), small, KIVOImage::POW_TWO, tooLarge},
		// libpng takes a text chunk's memory at the size it declares: the
		// engine steps over metadata, and the data ends in it
		{"PNG with a text chunk of 784 MB", PngWithTextOf(png, 0x31000000), budget, 0, "PNG data not loaded: the data ends early"},
		// within the limits: the data ends in the first rows
		{"PNG of 8,192 x 8,192", WithPngSize(png, 8192, 8192), budget, 0, "PNG data not loaded"},
		{"JPEG of 8,192 x 8,192", WithJpegSize(jpeg, 8192, 8192), budget, 0, "JPEG data not loaded"},
		{"progressive JPEG of 8,192 x 8,192", WithJpegSize(progressive, 8192, 8192), budget, 0, "JPEG data not loaded"},
		{"JPEG of 8,000 x 8,000 padded", WithJpegSize(jpeg, 8000, 8000), budget, KIVOImage::POW_TWO, "JPEG data not loaded"},
	};
	for (const auto& c : cases) {
		// An empty string would load nothing as well, and the case would then say nothing about
		// its declared size.
		ASSERT_FALSE(c.bytes.empty()) << c.what;
		KIVOImage::SetPixelBudget(c.budget);
		// Covers both the image and the texture load of this case, which together may add less
		// than 128 MB to the peak. An 8192 x 8192 picture fills 192 MB at 3 bytes a pixel and 256
		// MB at 4, so writing to all of its memory would show.
		const uint64_t peakBefore = PeakResidentBytes();
		KIVOImage image;
		EXPECT_THAT(LoadLogged(image, c.bytes, c.transform), HasSubstr(c.report)) << c.what;
		EXPECT_FALSE(image.HasBitmap()) << c.what;
		EXPECT_EQ(image.GetWidth(), 0u) << c.what;

		KIVOTexture texture;
		BytesStream stream(c.bytes);
		// The texture adds its default transform bits to the case's own, and the loader's reason
		// must still come through unchanged. Afterwards the texture has to be empty, with no
		// bitmap and no width.
		EXPECT_THAT(CapturedOutput([&] { texture.InitFromStream(stream, c.transform | KIVOTexture::DEFAULT_TRANSFORM, "huge"); }),
			HasSubstr(c.report)) << c.what;
		EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_EMPTY) << c.what;
		EXPECT_FALSE(texture.GetImage().HasBitmap()) << c.what;
		EXPECT_EQ(texture.GetTexWidth(), 0u) << c.what;
		// what the checks need (and the sanitizer's shadow of a freed
		// block), far below the hundreds of megabytes these declare
		EXPECT_LT(PeakResidentBytes() - peakBefore, 128u << 20) << c.what;
	}
	KIVOImage::SetPixelBudget(KIVOImage::DEFAULT_PIXEL_BUDGET);

	// the largest sizes still load, padded with zeroes
	KIVOImage wide;
	// One pixel narrower than the 32,769 refused above, so the limit on a side is inclusive.
	// Reading the last pixel, 32767 & 0xFF = 0xFF, shows that the row is filled to its end.
	EXPECT_EQ(LoadLogged(wide, MakePng({32768, 1, 0, 8, false, {}, false, [](uint32_t x, uint32_t) { return x & 0xFF; }}), 0), "");
	EXPECT_EQ(wide.GetWidth(), 32768u);
	EXPECT_EQ(wide.ReadPixel(32767, 0), 0xFFu);
	// Exactly the padded size of the 20 x 30 picture below, so a picture that meets the budget
	// without passing it must still load.
	KIVOImage::SetPixelBudget(32 * 32);
	KIVOImage padded;
	EXPECT_EQ(LoadLogged(padded, MakeJpeg(20, 30, true, [](uint32_t, uint32_t) { return 0x80u; }), KIVOImage::POW_TWO), "");
	ASSERT_EQ(padded.GetWidth(), 32u);
	EXPECT_EQ(padded.GetHeight(), 32u);
	EXPECT_NEAR(static_cast<int>(padded.ReadPixel(19, 29)), 0x80, 2);
	// The probes are the first pixel right of the picture, the far end of its last row, the first
	// row beneath it and the far corner.
	for (const auto& outside : {std::make_pair(20u, 0u), std::make_pair(31u, 29u), std::make_pair(0u, 30u), std::make_pair(31u, 31u)}) {
		EXPECT_EQ(padded.ReadPixel(outside.first, outside.second), 0u) << outside.first << "," << outside.second;
	}
	KIVOImage::SetPixelBudget(KIVOImage::DEFAULT_PIXEL_BUDGET);
}

// A damaged byte that ends the data segment early is told apart from a
// file that ends early: each gets its own reason.
TEST_F(ImageFiles, AJpegWithACorruptDataByteIsReportedAsCorruptNotCut) {
	const std::string jpeg = MakeJpeg(40, 30, false, Pattern);
	std::string corrupt = jpeg;
	// The search moves on from the middle until the next byte would form a real marker after 0xFF.
	// It skips 0, which makes 0xFF a plain data byte, 0xD0 to 0xD7, which are restart markers, and
	// 0xFF, which is only fill.
	size_t at = jpeg.size() / 2;
	// a byte that, with the one after it, reads as a marker
	while (jpeg[at + 1] == 0 || (static_cast<uint8_t>(jpeg[at + 1]) & 0xF8) == 0xD0 || jpeg[at + 1] == '\xFF') ++at;
	corrupt[at] = '\xFF';
	const struct {
		const char* what;
		std::string bytes;
		// The closing newline is part of the match, so nothing may follow the reason on its line.
		// The first two cases are damaged at the same offset and differ only in whether bytes
		// still follow it.
		const char* reason;
	} cases[] = {
		{"a corrupt byte", corrupt, "JPEG data not loaded: Corrupt JPEG data: premature end of data segment\n"},
		{"cut in its data", jpeg.substr(0, at), "JPEG data not loaded: the data ends early\n"},
		{"without its end", jpeg.substr(0, jpeg.size() - 2), "JPEG data not loaded: the data ends early\n"},
	};
	for (const auto& c : cases) {
		KIVOImage image;
		EXPECT_THAT(LoadLogged(image, c.bytes), HasSubstr(c.reason)) << c.what;
		EXPECT_FALSE(image.HasBitmap()) << c.what;
	}
}

TEST_F(ImageFiles, JpegsLoadAsRgbOrGrey) {
	// grey files take the red channel
	const auto flat = [](uint32_t x, uint32_t) { return x < 8 ? 0xFF2060E0u : 0xFFE0A040u; };
	// The test picture has two flat halves that meet at x = 8, on the edge of JPEG's 8 x 8 blocks.
	// No block contains the step between the colours, which keeps the compression loss small
	// enough to compare.
	const struct {
		const char* what;
		bool grey;
		uint32_t transform;
		size_t appBytes;
		uint32_t colorFmt;
		uint32_t width;
		// Read only for the padded case; the others keep the source's 9 rows.
		uint32_t height;
	} cases[] = {
		{"RGB", false, 0, 0, QXPackedColor::RGB_888, 16, 16},
		{"RGB quantized", false, KIVOImage::QUANTIZE, 0, QXPackedColor::RGB_565, 16, 16},
		{"grey", true, 0, 0, QXPackedColor::A_8, 16, 16},
		// a marker larger than the source's buffer is skipped past
		{"RGB after a long marker", false, KIVOImage::PREMULTIPLY_ALPHA, 5000, QXPackedColor::RGB_888, 16, 16},
		{"RGB padded", false, KIVOImage::POW_TWO, 0, QXPackedColor::RGB_888, 16, 16},
	};
	for (const auto& c : cases) {
		// The table gives the width expected after loading. The padded case starts from 12 pixels
		// and must grow to 16, while the others are made at the expected width.
		const uint32_t width = c.transform & KIVOImage::POW_TWO ? 12 : c.width;
		KIVOImage image;
		EXPECT_EQ(LoadLogged(image, MakeJpeg(width, 9, c.grey, flat, c.appBytes), c.transform), "") << c.what;
		ASSERT_TRUE(image.HasBitmap()) << c.what;
		EXPECT_EQ(image.GetColorFormat(), c.colorFmt) << c.what;
		EXPECT_EQ(image.GetWidth(), c.width) << c.what;
		EXPECT_EQ(image.GetHeight(), c.transform & KIVOImage::POW_TWO ? c.height : 9u) << c.what;
		// flat blocks come back within a step or two, in the format's precision
		const uint32_t left = c.grey ? 0xE0000000 : QXPackedColor::UnpackFromFormat(QXPackedColor::PackForFormat(0xFF2060E0, c.colorFmt), c.colorFmt);
		// A grey file keeps only the red value, the lowest byte, and A_8 returns it as alpha:
		// 0xFFE0A040 gives 0x40000000, and the left half's 0xFF2060E0 gives 0xE0000000.
		const uint32_t right = c.grey ? 0x40000000 : QXPackedColor::UnpackFromFormat(QXPackedColor::PackForFormat(0xFFE0A040, c.colorFmt), c.colorFmt);
		for (const auto& probe : {std::make_pair(2u, left), std::make_pair(width - 3, right)}) {
			const uint32_t color = image.GetColor32(probe.first, 4);
			// Channels are compared one at a time, because a difference of one step in an upper
			// channel would be a huge one between packed values.
			for (int channel = 0; channel < 4; ++channel) {
				const int got = static_cast<int>((color >> (channel * 8)) & 0xFF);
				const int want = static_cast<int>((probe.second >> (channel * 8)) & 0xFF);
				EXPECT_NEAR(got, want, 10) << c.what << " channel " << channel;
			}
		}
		if (c.transform & KIVOImage::POW_TWO) {
			// Column 12 and row 9 are the first ones outside the 12 x 9 source.
			EXPECT_EQ(image.ReadPixel(12, 0), 0u);
			EXPECT_EQ(image.ReadPixel(0, 9), 0u);
		}
	}
}

TEST_F(ImageFiles, FilesLoadFromMountedArchivesAndMissingOnesAreReported) {
	TempDir dir;
	const std::string png = MakePng({3, 2, 6, 8, false, {}, false, Pattern});
	const std::string archive = ZipBuilder()
		.Add("art/sprite.png", png, ZipBuilder::kDeflated)
		.Add("art/photo.jpg", MakeJpeg(8, 8, true, [](uint32_t, uint32_t) { return 0x80u; }))
		.Build();
	const std::string path = dir.Write("game.zip", archive);
	// Archive entries appear below the mount point under their own names, so "art/sprite.png" is
	// opened as "/game/art/sprite.png".
	ASSERT_EQ(QXVfsFileSystem::Get().Mount("/game", path.c_str()), 0);

	KIVOImage image;
	image.LoadFromFile("/game/art/sprite.png", 0);
	ASSERT_TRUE(image.HasBitmap());
	EXPECT_EQ(image.GetColor32(2, 1), Pattern(2, 1));
	// Loads into the image that still holds the sprite; the new picture must replace both its
	// pixels and its format.
	image.LoadFromFile("/game/art/photo.jpg", 0);
	EXPECT_EQ(image.GetColorFormat(), QXPackedColor::A_8);
	EXPECT_NEAR(static_cast<int>(image.ReadPixel(4, 4)), 0x80, 2);

	EXPECT_EQ(CapturedOutput([&] { image.LoadFromFile("/game/art/missing.png", 0); }), "Couldn't open file: '/game/art/missing.png'\n");
	// The photo loaded before is gone although no new data was read, so a failed open clears the
	// image just as damaged data does. The write at the end must still report the path it could
	// not open, even with no picture left.
	EXPECT_FALSE(image.HasBitmap());
	// A path that names a directory gives the same report as one that names nothing.
	EXPECT_EQ(CapturedOutput([&] { image.LoadFromFile("/game/art", 0); }), "Couldn't open file: '/game/art'\n");
	// an archive's files cannot be written
	EXPECT_THAT(CapturedOutput([&] { EXPECT_FALSE(image.WritePNG("/game/art/out.png")); }), HasSubstr("Couldn't open file"));
}
