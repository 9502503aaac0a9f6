/*
 * Checks which mip levels KIVOPvrHeader derives from a PVR header and which input it refuses. The
 * tests describe a file in a PvrLayout, let MakePvrFile turn it into bytes and pass these to
 * GetHeader, or to Load through a stream. The levels, offsets and total size read back are then
 * compared with literal numbers. Pixel data is often sized to the exact byte, so a level counted
 * too large runs past the data and the header is refused. The tests share no state and need no GL
 * device.
 */
#include "kivo-sim/gfx/KIVOPvrHeader.h"
#include "kivo-sim/gfx/TextureTestSupport.h"
#include "qx-util/streams/QXByteStream.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Pairs let a single comparison cover the number of levels, their order and both sides of each.
std::vector<std::pair<uint32_t, uint32_t>> LevelSides(const KIVOPvrHeader& header) {
	std::vector<std::pair<uint32_t, uint32_t>> sides;
	for (const KIVOPvrLevel& level : header.GetLevels()) sides.emplace_back(level.mWidth, level.mHeight);
	return sides;
}

// An announced size of -1 leaves the header with the real size of the pixel data; other values go
// in as given, even when they contradict it. The parameter is 64 bits wide so that 0xFFFFFFFF
// stays distinct from -1.
PvrLayout Layout(uint32_t width, uint32_t height, uint32_t mipMapCount, uint32_t type, uint32_t bits, size_t bytes,
	int64_t announced = -1) {
	PvrLayout pvr;
	pvr.mWidth = width;
	pvr.mHeight = height;
	pvr.mMipMapCount = mipMapCount;
	pvr.mPixelType = type;
	pvr.mBitCount = bits;
	pvr.mPixels = CountingBytes(bytes);
	pvr.mAnnouncedSize = announced;
	return pvr;
}

} // namespace

// The count works as a switch: 0 gives level 0 alone, and any other value halves both sides until
// one reaches 0. So 256x256 with a count of 1 still has 9 levels, and 8x2 has 8x2 and 4x1, since
// 2x0 is no level.
TEST(KIVOPvrHeader, LevelsHalveUntilASideReachesZeroWhateverTheCountSays) {
	struct Case {
		const char* name;
		uint32_t width, height, mipMapCount, pixelType, bitCount;
		std::vector<uint32_t> sizes;
	};
	const Case cases[] = {
		{"no mip-maps: level 0 only", 8, 8, 0, 0x12, 32, {256}},
		{"4x4 PVRTC 4 counts the 32-byte minimum", 4, 4, 0, 0x19, 4, {32}},
		{"256x256 with any count walks 9 levels", 256, 256, 1, 0x13, 16, {131072, 32768, 8192, 2048, 512, 128, 32, 8, 2}},
		{"8x2 ends when the short side reaches 0", 8, 2, 5, 0x16, 8, {16, 4}},
		{"PVRTC 2 at 16x16", 16, 16, 3, 0x18, 2, {64, 32, 32, 32, 32}},
	};
	// The pixel data is exactly the sum of the expected sizes, so one level too many would not
	// fit. Levels lie back to back, each offset being the sum of the sizes before it.
	for (const Case& c : cases) {
		uint32_t total = 0;
		for (uint32_t size : c.sizes) total += size;
		PvrLayout layout;
		layout.mWidth = c.width;
		layout.mHeight = c.height;
		layout.mMipMapCount = c.mipMapCount;
		layout.mPixelType = c.pixelType;
		layout.mBitCount = c.bitCount;
		layout.mPixels = CountingBytes(total);
		const std::vector<uint8_t> file = MakePvrFile(layout);

		KIVOPvrHeader header;
		ASSERT_TRUE(KIVOPvrHeader::GetHeader(file.data(), file.size(), header)) << c.name;
		EXPECT_EQ(header.mWidth, c.width) << c.name;
		EXPECT_EQ(header.mHeight, c.height) << c.name;
		EXPECT_EQ(header.GetTotalSize(), file.size()) << c.name;
		std::vector<uint32_t> sizes;
		uint32_t expectedOffset = 0;
		for (const KIVOPvrLevel& level : header.GetLevels()) {
			sizes.push_back(level.mSize);
			EXPECT_EQ(level.mOffset, expectedOffset) << c.name;
			expectedOffset += level.mSize;
		}
		EXPECT_EQ(sizes, c.sizes) << c.name;
		EXPECT_EQ(KIVOPvrHeader::GetFileData(file.data())[0], 0) << c.name;
	}

	// 4x1 at 32 bits takes 16 bytes and halves to 2x0, so level 0 stays alone. The other 16 of the
	// 32 bytes belong to no level and do not make the header invalid.
	PvrLayout oblong;
	oblong.mWidth = 4;
	oblong.mHeight = 1;
	oblong.mMipMapCount = 1;
	oblong.mPixels = CountingBytes(32);
	const std::vector<uint8_t> file = MakePvrFile(oblong);
	KIVOPvrHeader header;
	ASSERT_TRUE(KIVOPvrHeader::GetHeader(file.data(), file.size(), header));
	EXPECT_EQ(LevelSides(header), (std::vector<std::pair<uint32_t, uint32_t>> {{4, 1}}));
}

// Only compressed levels have a minimum size (2 x 2 blocks): a plain mip
// chain is exactly the bytes of its levels, as tools write it.
TEST(KIVOPvrHeader, PlainMipChainsTakeExactlyTheBytesOfTheirLevels) {
	// The nine levels add up to exactly 349524 bytes. Raising the last two, 16 and 4 bytes, to the
	// compressed minimum of 32 would need 44 bytes more and get the file refused.
	const std::vector<uint8_t> file = MakePvrFile(Layout(256, 256, 9, 0x12, 32, 349524));
	KIVOPvrHeader header;
	ASSERT_TRUE(KIVOPvrHeader::GetHeader(file.data(), file.size(), header));
	std::vector<uint32_t> sizes;
	for (const KIVOPvrLevel& level : header.GetLevels()) sizes.push_back(level.mSize);
	EXPECT_EQ(sizes, (std::vector<uint32_t> {262144, 65536, 16384, 4096, 1024, 256, 64, 16, 4}));
	EXPECT_EQ(header.GetLevels().back().mOffset, 349520u);
}

// Level sizes come from the pixel type, whatever bit count the header
// claims; types without an upload and sides past any GL are no PVR data.
TEST(KIVOPvrHeader, LevelSizesComeFromTheFormatNotTheHeadersBitCount) {
	struct Case {
		const char* name;
		uint32_t width, height, type, bitCount;
		size_t bytes;
		std::vector<uint32_t> sizes; // empty: refused
	};
	// PVRTC 4 takes half a byte a pixel: 16 x 2 grows to 16 x 8 and 64 bytes. PVRTC 2 takes a
	// quarter: 8 x 8 grows to 16 x 8 and 32 bytes. RGB 888 takes three bytes, so 4 x 4 needs 48.
	const Case cases[] = {
		// an 84-byte file claiming 3,221,225,472 x 8 with a bit count of 0
		{"bit count 0 on a huge side", 0xC0000000, 8, 0x19, 0, 32, {}},
		{"4096 x 4096 PVRTC 4 in 32 bytes", 4096, 4096, 0x19, 0, 32, {}},
		{"4096 x 4096 PVRTC 4 whole", 4096, 4096, 0x19, 0, 4096 * 4096 / 2, {4096 * 4096 / 2}},
		{"PVRTC 4 claiming 32 bits", 8, 8, 0x19, 32, 32, {32}},
		{"PVRTC 4 of 16 x 2 takes 8 rows", 16, 2, 0x19, 4, 64, {64}},
		{"PVRTC 2 of 8 x 8 takes 16 columns", 8, 8, 0x18, 2, 32, {32}},
		{"PVRTC 2 of 32 x 16", 32, 16, 0x18, 2, 128, {128}},
		{"RGB 888 claiming 8 bits", 4, 4, 0x15, 8, 48, {48}},
		{"RGB 888 claiming 8 bits, in their 16 bytes", 4, 4, 0x15, 8, 16, {}},
		{"RGB 555, which GL has no upload for", 4, 4, 0x14, 16, 32, {}},
		{"type 0", 4, 4, 0x00, 16, 64, {}},
		{"type past the table", 4, 4, 0x1C, 32, 64, {}},
		{"a side past any GL", 32769, 1, 0x1B, 8, 32769, {}},
		{"the largest side any GL takes", 32768, 1, 0x1B, 8, 32768, {32768}},
	};
	for (const Case& c : cases) {
		const std::vector<uint8_t> file = MakePvrFile(Layout(c.width, c.height, 0, c.type, c.bitCount, c.bytes));
		KIVOPvrHeader header;
		const bool valid = KIVOPvrHeader::GetHeader(file.data(), file.size(), header);
		EXPECT_EQ(valid, !c.sizes.empty()) << c.name;
		std::vector<uint32_t> sizes;
		if (valid) {
			for (const KIVOPvrLevel& level : header.GetLevels()) sizes.push_back(level.mSize);
		}
		EXPECT_EQ(sizes, c.sizes) << c.name;
	}
}

// Headers that would have an upload read past the bytes are no PVR data at all.
TEST(KIVOPvrHeader, HeadersThatRunPastTheirDataAreRefused) {
	struct Case {
		const char* name;
		PvrLayout layout;
		size_t cutOff;
	};
	// Everything but the magic is valid here, so nothing else can cause the refusal.
	PvrLayout wrongMagic = Layout(4, 4, 0, 0x12, 32, 64, -1);
	wrongMagic.mMagic = 0x21525651;
	// Some sizes would pass in wrapped 32-bit arithmetic: 0xFFFFFFFF squared wraps to 1 pixel, and
	// 0x20000 squared to 0. With mip-maps, 4x4 at 32 bits needs 64 + 16 + 4 = 84 bytes, more than
	// the 64 given.
	const Case cases[] = {
		{"wrong magic", wrongMagic, 0},
		{"data size past the file", Layout(4, 4, 0, 0x12, 32, 64, 65), 0},
		{"data size near 2^32", Layout(4, 4, 0, 0x12, 32, 64, 0xFFFFFFFF), 0},
		{"file cut inside the data", Layout(4, 4, 0, 0x12, 32, 64, -1), 1},
		{"file cut inside the header", Layout(4, 4, 0, 0x12, 32, 0, 0), 1},
		{"mip-maps past the data", Layout(4, 4, 1, 0x12, 32, 64, -1), 0},
		{"level 0 past the data", Layout(16, 16, 0, 0x12, 32, 64, -1), 0},
		{"bit count below what GL reads", Layout(4, 4, 0, 0x12, 8, 32, -1), 0},
		{"sides whose product overflows", Layout(0xFFFFFFFF, 0xFFFFFFFF, 0, 0x12, 32, 64, -1), 0},
		{"bit count that overflows", Layout(0x20000, 0x20000, 0, 0x19, 0xFFFFFFFF, 64, -1), 0},
		{"a zero side leaves mip-maps no level", Layout(0, 4, 1, 0x12, 32, 64, -1), 0},
	};
	for (const Case& c : cases) {
		std::vector<uint8_t> file = MakePvrFile(c.layout);
		// Cutting after the file is built leaves the announced size as it was, so header and
		// length disagree. With no pixel data, one byte off leaves 51 of the header's 52.
		file.resize(file.size() - c.cutOff);
		KIVOPvrHeader header;
		EXPECT_FALSE(KIVOPvrHeader::GetHeader(file.data(), file.size(), header)) << c.name;
	}
	KIVOPvrHeader header;
	EXPECT_FALSE(KIVOPvrHeader::GetHeader(nullptr, 0, header));
}

TEST(KIVOPvrHeader, LoadPeeksTheHeaderWithoutConsumingIt) {
	PvrLayout layout;
	layout.mPixels = CountingBytes(64);
	layout.mAlphaMask = 0xFF000000;
	std::vector<uint8_t> file = MakePvrFile(layout);
	// Three stray bytes put the header at offset 3, so Load must read from the cursor, not from
	// the start of the buffer.
	file.insert(file.begin(), 3, 0xEE);

	QXByteStream stream;
	stream.SetBuffer(file.data(), static_cast<uint32_t>(file.size()), static_cast<uint32_t>(file.size()));
	stream.SetCursor(3);
	KIVOPvrHeader header;
	ASSERT_TRUE(header.Load(stream));
	EXPECT_TRUE(header.IsValid());
	EXPECT_EQ(stream.GetCursor(), 3u);
	EXPECT_EQ(header.GetPixelType(), 0x12u);
	EXPECT_EQ(header.mAlphaBitMask, 0xFF000000u);
	// The total is the 52-byte header plus 4 x 4 pixels of 4 bytes; the three bytes in front do
	// not count.
	EXPECT_EQ(header.GetTotalSize(), 52u + 64u);

	// Only 51 bytes remain from here, one short of a header, and Load must report that as a
	// failure.
	stream.SetCursor(static_cast<uint32_t>(file.size()) - 51);
	EXPECT_FALSE(header.Load(stream));
}
