/*
 * Checks the packed colour formats: packing, unpacking, conversion of pixel runs, premultiplied
 * alpha, blending and the size tables. A 32-bit RGBA value with red in the lowest byte is the
 * common form that the other formats are compared with, and a table holding one colour in each
 * format drives the basic tests. Expected values are worked out by hand, so they fix the bit
 * layout and the rounding, which is downward throughout. Format 6 stands for an unknown format,
 * which yields zeros or leaves memory untouched.
 */
#include "qx-util/color/QXPackedColor.h"
#include "qx-util/color/ZKPixel.h"

#include <gtest/gtest.h>

#include <vector>
#include <cmath>

namespace {

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return QXPackedColor::ComposeRGBA32(r, g, b, a); }

// One colour, (200, 100, 50, 128), as every format stores it and as it comes back out.
struct FormatCase {
	uint32_t format;
	const char* name;
	// The colour's value as stored in the format, in the low bits.
	uint32_t packed;
	// The RGBA value after unpacking. It differs from the sample where the format has fewer bits,
	// and channels that the format lacks come back as 0 for colour and 255 for alpha.
	uint32_t unpacked;
};

const uint32_t SAMPLE = 0x803264C8;  // r 200, g 100, b 50, a 128

// For RGB_565, 200 >> 3 = 25, 100 >> 2 = 25 and 50 >> 3 = 6 are joined with red on top: 0xC800 +
// 0x320 + 6 = 0xCB26. RGBA_5551 puts red lowest and alpha in bit 15: 0x8000 + 0x1800 + 0x180 +
// 0x19 = 0x9999. Going back, blue is 6 << 3 = 48, or 0x30, instead of 50.
const FormatCase FORMATS[] = {
	{QXPackedColor::A_8, "A_8", 0x80, 0x80000000},
	{QXPackedColor::RGB_888, "RGB_888", 0x3264C8, 0xFF3264C8},
	{QXPackedColor::RGB_565, "RGB_565", 0xCB26, 0xFF3064C8},
	{QXPackedColor::RGBA_5551, "RGBA_5551", 0x9999, 0xFF3060C8},
	{QXPackedColor::RGBA_4444, "RGBA_4444", 0xC638, 0x803060C0},
	{QXPackedColor::RGBA_8888, "RGBA_8888", 0x803264C8, 0x803264C8},
};

// Builds a run of equal pixels, stored without gaps at the format's own width, so a 3-byte format
// has no padding between pixels.
std::vector<uint8_t> Pixels(uint32_t format, uint32_t value, uint32_t count) {
	const uint32_t bytes = QXPackedColor::GetBytesPerPixel(format);
	std::vector<uint8_t> pixels(count * bytes);
	for (uint32_t i = 0; i < count; ++i) QXPackedColor::WritePacked(&pixels[i * bytes], value, bytes);
	return pixels;
}

} // namespace

TEST(PackedColor, PacksAndUnpacksEveryFormat) {
	for (const FormatCase& c : FORMATS) {
		EXPECT_EQ(QXPackedColor::PackForFormat(SAMPLE, c.format), c.packed) << c.name;
		EXPECT_EQ(QXPackedColor::UnpackFromFormat(c.packed, c.format), c.unpacked) << c.name;
	}
	// An unknown format gives 0, which can't be told from a real black or transparent pixel; a
	// caller has to check the format itself.
	EXPECT_EQ(QXPackedColor::PackForFormat(SAMPLE, 6), 0u);
	EXPECT_EQ(QXPackedColor::UnpackFromFormat(0x1234, 6), 0u);
}

TEST(PackedColor, PackingEdgeCases) {
	struct Case {
		uint32_t color;
		uint32_t format;
		uint32_t packed;
	};
	// The same bits mean different colours: 0x001F is red in RGBA_5551 but blue in RGB_565. Code
	// that treats the two 16-bit layouts alike would swap red and blue.
	const Case cases[] = {
		{Rgba(255, 0, 0, 255), QXPackedColor::RGB_565, 0xF800},
		{Rgba(255, 255, 255, 255), QXPackedColor::RGBA_4444, 0xFFFF},
		{Rgba(255, 0, 0, 15), QXPackedColor::RGBA_5551, 0x001F},  // alpha below 16 drops the alpha bit
		{Rgba(255, 0, 0, 16), QXPackedColor::RGBA_5551, 0x801F},
		{Rgba(0, 0, 255, 255), QXPackedColor::RGBA_5551, 0xFC00},  // blue in the high bits, unlike 565
		{Rgba(0, 0, 255, 0), QXPackedColor::RGB_565, 0x001F},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(QXPackedColor::PackForFormat(c.color, c.format), c.packed) << std::hex << c.color << " in " << c.format;
	}
}

TEST(PackedColor, UnpackingKeepsTopBitsWithoutReplication) {
	struct Case {
		uint32_t value;
		uint32_t format;
		uint32_t color;
	};
	// Channels are shifted back up with zeros below them. Full white through RGB_565 returns as
	// 248, 252, 248, and a 4-bit alpha of 15 as 240, not 255, so packing and unpacking doesn't
	// keep white white.
	const Case cases[] = {
		{0xF800, QXPackedColor::RGB_565, Rgba(248, 0, 0, 255)},
		{0x8000, QXPackedColor::RGBA_5551, Rgba(0, 0, 0, 255)},
		{0x7FFF, QXPackedColor::RGBA_5551, Rgba(248, 248, 248, 0)},
		{0x000F, QXPackedColor::RGBA_4444, Rgba(0, 0, 0, 240)},
		{0x7F, QXPackedColor::A_8, Rgba(0, 0, 0, 127)},
		{QXPackedColor::PackForFormat(0xFFFFFFFF, QXPackedColor::RGB_565), QXPackedColor::RGB_565, Rgba(248, 252, 248, 255)},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(QXPackedColor::UnpackFromFormat(c.value, c.format), c.color) << std::hex << c.value << " in " << c.format;
	}
}

TEST(PackedColor, ConvertsBetweenEveryFormatAndRGBA8888) {
	for (const FormatCase& c : FORMATS) {
		const uint32_t bytes = QXPackedColor::GetBytesPerPixel(c.format);
		std::vector<uint8_t> source = Pixels(QXPackedColor::RGBA_8888, SAMPLE, 3);
		// The one extra byte is a guard. It must still be 0xEE afterwards, which matters most for
		// the 1, 2 and 3-byte formats, where writing a whole 32-bit value for the last pixel would
		// run over it.
		std::vector<uint8_t> converted(3 * bytes + 1, 0xEE);
		QXPackedColor::ConvertPixels(converted.data(), c.format, source.data(), QXPackedColor::RGBA_8888, 3);
		for (uint32_t i = 0; i < 3; ++i) {
			EXPECT_EQ(QXPackedColor::ReadPacked(&converted[i * bytes], bytes), c.packed) << c.name << " pixel " << i;
		}
		EXPECT_EQ(converted.back(), 0xEE) << c.name << " wrote past its pixels";

		std::vector<uint32_t> back(3, 0);
		QXPackedColor::ConvertPixels(back.data(), QXPackedColor::RGBA_8888, converted.data(), c.format, 3);
		for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(back[i], c.unpacked) << c.name << " pixel " << i;
	}
}

TEST(PackedColor, ConvertsBetweenPackedFormats) {
	struct Case {
		uint32_t sourceFormat;
		uint32_t sourceValue;
		uint32_t destinationFormat;
		uint32_t destinationValue;
	};
	// The values follow from going through RGBA. 0xCB26 unpacks to (200, 100, 48, 255), and its
	// top four bits per channel give 0xC63F, with full alpha as RGB_565 has none. A_8 carries no
	// colour, so it turns black in RGB_565. In RGBA_4444 red has already dropped to 192, hence
	// 0x9998 rather than 0x9999.
	const Case cases[] = {
		{QXPackedColor::RGB_565, 0xCB26, QXPackedColor::RGBA_4444, 0xC63F},
		{QXPackedColor::RGBA_5551, 0x9999, QXPackedColor::A_8, 0xFF},
		{QXPackedColor::A_8, 0x80, QXPackedColor::RGB_565, 0x0000},
		{QXPackedColor::RGB_888, 0x3264C8, QXPackedColor::RGBA_5551, 0x9999},
		{QXPackedColor::RGBA_4444, 0xC638, QXPackedColor::RGB_888, 0x3060C0},
		{QXPackedColor::RGBA_4444, 0xC638, QXPackedColor::RGBA_5551, 0x9998},
		{QXPackedColor::RGB_888, 0x3264C8, QXPackedColor::RGB_888, 0x3264C8},
	};
	for (const Case& c : cases) {
		std::vector<uint8_t> source = Pixels(c.sourceFormat, c.sourceValue, 2);
		std::vector<uint8_t> destination(2 * QXPackedColor::GetBytesPerPixel(c.destinationFormat), 0);
		QXPackedColor::ConvertPixels(destination.data(), c.destinationFormat, source.data(), c.sourceFormat, 2);
		const uint32_t bytes = QXPackedColor::GetBytesPerPixel(c.destinationFormat);
		// Looks at the second pixel, which is right only if both source and destination advance by
		// their own pixel width.
		EXPECT_EQ(QXPackedColor::ReadPacked(&destination[bytes], bytes), c.destinationValue)
			<< c.sourceFormat << " to " << c.destinationFormat;
	}

	// RGB_888 pixels are the bytes r, g, b
	std::vector<uint8_t> rgb(3, 0);
	uint32_t color = SAMPLE;
	QXPackedColor::ConvertPixels(rgb.data(), QXPackedColor::RGB_888, &color, QXPackedColor::RGBA_8888, 1);
	EXPECT_EQ(rgb, (std::vector<uint8_t>{200, 100, 50}));
}

TEST(PackedColor, ConvertsLongRunsInBatches) {
	const uint32_t count = 5000;  // batches of 2048, 2048 and 904
	std::vector<uint32_t> source(count);
	// Colours differ from pixel to pixel, so a batch that starts at the wrong place shows up. At
	// the first seam, pixel 2047 is (255, 7, 255) and pixel 2048 is (0, 8, 255).
	for (uint32_t i = 0; i < count; ++i) source[i] = Rgba(i & 0xFF, (i >> 8) & 0xFF, 0xFF, 0xFF);
	std::vector<uint8_t> destination(count * 2, 0);
	QXPackedColor::ConvertPixels(destination.data(), QXPackedColor::RGB_565, source.data(), QXPackedColor::RGBA_8888, count);
	// Picks the first and last pixel of each of the three batches.
	for (uint32_t i : {0u, 2047u, 2048u, 4095u, 4096u, 4999u}) {
		EXPECT_EQ(QXPackedColor::ReadPacked(&destination[i * 2], 2), QXPackedColor::PackForFormat(source[i], QXPackedColor::RGB_565)) << i;
	}
}

TEST(PackedColor, ConvertWithNothingToDoWritesNothing) {
	uint32_t source[2] = {SAMPLE, SAMPLE};
	// The filler shows that nothing at all was written; zeros there would mean that an unknown
	// format had been converted to 0 and stored.
	uint32_t destination[2] = {0x11111111, 0x11111111};

	QXPackedColor::ConvertPixels(destination, QXPackedColor::RGBA_8888, source, QXPackedColor::RGBA_8888, 0);
	EXPECT_EQ(destination[0], 0x11111111u);
	QXPackedColor::ConvertPixels(destination, QXPackedColor::RGBA_8888, source, 6, 2);
	EXPECT_EQ(destination[0], 0x11111111u);
	QXPackedColor::ConvertPixels(destination, 6, source, QXPackedColor::RGBA_8888, 2);
	EXPECT_EQ(destination[0], 0x11111111u);
	EXPECT_EQ(destination[1], 0x11111111u);
}

TEST(PackedColor, PremultipliesInPlace) {
	struct Case {
		uint32_t format;
		uint32_t before;
		uint32_t after;
	};
	// Each colour channel is multiplied by alpha and divided by 256, not 255: 200 * 128 / 256 =
	// 100, but 255 * 255 / 256 gives 254, so even opaque white loses one step. In RGBA_4444, 15
	// becomes 14 for the same reason. The single alpha bit of RGBA_5551 either keeps the pixel or
	// clears it, and formats without both colour and alpha stay as they are.
	const Case cases[] = {
		{QXPackedColor::RGBA_8888, Rgba(200, 100, 50, 128), Rgba(100, 50, 25, 128)},
		{QXPackedColor::RGBA_8888, Rgba(255, 255, 255, 255), Rgba(254, 254, 254, 255)},
		{QXPackedColor::RGBA_8888, Rgba(255, 255, 255, 0), Rgba(0, 0, 0, 0)},
		{QXPackedColor::RGBA_4444, 0xFFFF, 0xEEEF},
		{QXPackedColor::RGBA_4444, 0xF848, 0x7428},
		{QXPackedColor::RGBA_5551, 0x7FFF, 0x0000},
		{QXPackedColor::RGBA_5551, 0xFFFF, 0xFFFF},
		{QXPackedColor::RGB_565, 0xF800, 0xF800},
		{QXPackedColor::A_8, 0x42, 0x42},
	};
	for (const Case& c : cases) {
		const uint32_t bytes = QXPackedColor::GetBytesPerPixel(c.format);
		std::vector<uint8_t> pixels = Pixels(c.format, c.before, 2);
		QXPackedColor::PremultiplyPixels(pixels.data(), c.format, 2);
		EXPECT_EQ(QXPackedColor::ReadPacked(&pixels[0], bytes), c.after) << std::hex << c.before << " in " << c.format;
		EXPECT_EQ(QXPackedColor::ReadPacked(&pixels[bytes], bytes), c.after) << std::hex << c.before << " in " << c.format;
	}
}

TEST(PackedColor, PackFloatRGBATruncatesAndSaturatesEachChannel) {
	struct Case {
		float r, g, b, a;
		uint32_t packed;
	};
	// Each channel is limited to 0 to 1 before it is scaled and cut: 0.5 * 255 = 127.5 gives 127.
	// Without the limit, 2.0 would give 510 and spill a bit into the next channel. NaN has to end
	// up as 0.
	const Case cases[] = {
		{1.0f, 0.5f, 0.0f, 1.0f, Rgba(255, 127, 0, 255)},
		{2.0f, 0.0f, 0.0f, 1.0f, Rgba(255, 0, 0, 255)},    // red stays out of green
		{0.0f, 0.0f, 0.0f, 1.5f, Rgba(0, 0, 0, 255)},
		{2.0f, -1.0f, 0.5f, 1.0f, Rgba(255, 0, 127, 255)}, // below 0 sets no higher bit
		{0.0f, 0.0f, 0.0f, NAN, Rgba(0, 0, 0, 0)},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(QXPackedColor::PackFloatRGBA(c.r, c.g, c.b, c.a), c.packed) << c.r << ", " << c.g << ", " << c.b << ", " << c.a;
	}
	QXColorVec color = QXPackedColor::ToColorVec(Rgba(255, 0, 51, 255));
	EXPECT_EQ(color.r, 1.0f);
	EXPECT_FLOAT_EQ(color.b, 0.2f);
}

TEST(PackedColor, MeansAndMixesWorkPerChannel) {
	// The halves are cut per channel: (10 + 20) / 2 = 15, (255 + 0) / 2 = 127 and (0 + 1) / 2 = 0,
	// with no bit passing to the neighbour.
	EXPECT_EQ(QXPackedColor::Mean(Rgba(255, 0, 10, 255), Rgba(255, 1, 20, 0)), Rgba(255, 0, 15, 127));
	// With four colours, red is 1019 / 4 = 254, green 15 / 4 = 3 and alpha 3 / 4 = 0.
	EXPECT_EQ(QXPackedColor::Mean(Rgba(255, 4, 0, 0), Rgba(255, 4, 0, 0), Rgba(255, 4, 0, 0), Rgba(254, 3, 0, 3)), Rgba(254, 3, 0, 0));

	struct Case {
		uint32_t from;
		uint32_t to;
		uint32_t weight;
		uint32_t mixed;
	};
	// The weight counts in 256ths and ends at 255, so the target colour isn't fully reached: 100 +
	// 100 * 255 / 256 = 199.6 gives 199. Downward, 200 - 99.6 = 100.4 gives 100, which hits the
	// target just because of rounding down. A weight of 0 returns the first colour unchanged.
	const Case cases[] = {
		{Rgba(100, 0, 0, 0), Rgba(200, 0, 0, 0), 128, Rgba(150, 0, 0, 0)},
		{Rgba(200, 0, 0, 0), Rgba(100, 0, 0, 0), 128, Rgba(150, 0, 0, 0)},
		{Rgba(100, 0, 0, 0), Rgba(200, 0, 0, 0), 255, Rgba(199, 0, 0, 0)},
		{Rgba(200, 0, 0, 0), Rgba(100, 0, 0, 0), 255, Rgba(100, 0, 0, 0)},
		{Rgba(10, 20, 30, 40), Rgba(200, 0, 255, 0), 0, Rgba(10, 20, 30, 40)},
		{Rgba(0, 255, 0, 255), Rgba(255, 0, 255, 0), 255, Rgba(254, 0, 254, 0)},  // no carry between channels
	};
	for (const Case& c : cases) {
		EXPECT_EQ(QXPackedColor::MixFixed8(c.from, c.to, c.weight), c.mixed) << std::hex << c.from << " to " << c.to << " by " << std::dec << c.weight;
	}

	// upper pair mixed by x, lower pair by x, then the two by y
	const uint32_t upper0 = Rgba(0, 0, 0, 0);
	const uint32_t upper1 = Rgba(200, 0, 0, 0);
	const uint32_t lower0 = Rgba(0, 100, 0, 0);
	const uint32_t lower1 = Rgba(200, 100, 0, 0);
	EXPECT_EQ(QXPackedColor::MixBilinearFixed8(upper0, upper1, lower0, lower1, 128, 0), Rgba(100, 0, 0, 0));
	// With x at 128 the upper pair gives (100, 0) and the lower (100, 100) in red and green; y at
	// 128 then halves the green to 50. With y at 0, as in the line before, the lower pair has no
	// influence.
	EXPECT_EQ(QXPackedColor::MixBilinearFixed8(upper0, upper1, lower0, lower1, 128, 128), Rgba(100, 50, 0, 0));
}

TEST(PackedColor, PickNearestSplitsAtHalfWeight) {
	struct Case {
		uint32_t xWeight;
		uint32_t yWeight;
		uint32_t picked;
	};
	// A weight of 128 or more moves to the second choice: x adds 1 and y adds 2 to the index, so
	// (127, 128) picks 2 and (128, 128) picks 3.
	const Case cases[] = {{0, 0, 0}, {127, 127, 0}, {128, 0, 1}, {127, 128, 2}, {128, 128, 3}, {255, 255, 3}};
	for (const Case& c : cases) {
		EXPECT_EQ(QXPackedColor::PickNearestFixed8(0, 1, 2, 3, c.xWeight, c.yWeight), c.picked) << c.xWeight << ", " << c.yWeight;
	}
}

TEST(PackedColor, FormatTables) {
	struct ColorCase {
		uint32_t format;
		uint32_t bits;
		uint32_t bytes;
		uint32_t mask;
	};
	const ColorCase colorCases[] = {
		{QXPackedColor::A_8, 8, 1, 0xFF},
		{QXPackedColor::RGB_888, 24, 3, 0xFFFFFF},
		{QXPackedColor::RGB_565, 16, 2, 0xFFFF},
		{QXPackedColor::RGBA_5551, 16, 2, 0xFFFF},
		{QXPackedColor::RGBA_4444, 16, 2, 0xFFFF},
		{QXPackedColor::RGBA_8888, 32, 4, 0xFFFFFFFF},
		{6, 0, 0, 0},
	};
	for (const ColorCase& c : colorCases) {
		EXPECT_EQ(QXPackedColor::GetBitDepth(c.format), c.bits) << c.format;
		EXPECT_EQ(QXPackedColor::GetBytesPerPixel(c.format), c.bytes) << c.format;
		EXPECT_EQ(QXPackedColor::GetValueMask(c.format), c.mask) << c.format;
	}

	struct PixelCase {
		uint32_t pixelFormat;
		uint32_t bits;
		uint32_t mask;
		uint32_t paletteCount;
		// A float, because a 4-bit index takes half a byte.
		float bytes;
		// The palette's size in bytes: entries times bytes per colour, so 16 * 2 = 32 and 256 * 2
		// = 512. Truecolor pixels hold the colour itself and have no palette.
		uint32_t paletteSize;
	};
	// with RGB_565 colours
	const PixelCase pixelCases[] = {
		{ZKPixel::TRUECOLOR, 16, 0xFFFF, 0, 2.0f, 0},
		{ZKPixel::INDEX_4, 4, 15, 16, 0.5f, 32},
		{ZKPixel::INDEX_8, 8, 255, 256, 1.0f, 512},
		{3, 0, 0, 0, 0.0f, 0},
	};
	for (const PixelCase& c : pixelCases) {
		EXPECT_EQ(QXPackedColor::GetPixelBits(c.pixelFormat, QXPackedColor::RGB_565), c.bits) << c.pixelFormat;
		EXPECT_EQ(QXPackedColor::GetPixelMask(c.pixelFormat, QXPackedColor::RGB_565), c.mask) << c.pixelFormat;
		EXPECT_EQ(QXPackedColor::GetPaletteCount(c.pixelFormat, QXPackedColor::RGB_565), c.paletteCount) << c.pixelFormat;
		EXPECT_EQ(QXPackedColor::GetPixelBytes(c.pixelFormat, QXPackedColor::RGB_565), c.bytes) << c.pixelFormat;
		EXPECT_EQ(QXPackedColor::GetPaletteSize(c.pixelFormat, QXPackedColor::RGB_565), c.paletteSize) << c.pixelFormat;
	}
	// The same 256 entries at four bytes each, which shows that the size follows the colour format
	// and not the index width.
	EXPECT_EQ(QXPackedColor::GetPaletteSize(ZKPixel::INDEX_8, QXPackedColor::RGBA_8888), 1024u);
}

TEST(PackedColor, ReadsAndWritesLittleEndianValues) {
	uint8_t bytes[5] = {0, 0, 0, 0, 0xAA};
	// Three bytes are written, lowest first, and the top byte 0x11 is dropped. The fourth byte
	// stays 0, so a 24-bit write doesn't touch the pixel after it.
	QXPackedColor::WritePacked(bytes, 0x11223344, 3);
	EXPECT_EQ(bytes[0], 0x44);
	EXPECT_EQ(bytes[2], 0x22);
	EXPECT_EQ(bytes[3], 0x00);
	EXPECT_EQ(QXPackedColor::ReadPacked(bytes, 3), 0x223344u);
	// An unsupported width reads as 0, and a width of 0 writes nothing.
	EXPECT_EQ(QXPackedColor::ReadPacked(bytes, 5), 0u);
	QXPackedColor::WritePacked(bytes, 0xFFFFFFFF, 0);
	EXPECT_EQ(bytes[0], 0x44);
	// Reading as a colour adds the alpha that RGB_888 doesn't store, as 0xFF.
	EXPECT_EQ(QXPackedColor::ReadRGBA32(bytes, QXPackedColor::RGB_888), 0xFF223344u);
}
