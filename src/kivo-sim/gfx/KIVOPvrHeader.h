#ifndef KIVO_PVR_HEADER_H
#define KIVO_PVR_HEADER_H

#include <cstddef>
#include <cstdint>
#include <vector>

class QXStream;

// How one PVR pixel type goes to GL: a plain upload with a format and type,
// or a compressed one whose format depends on whether the file has alpha.
struct KIVOPvrFormat {
	uint32_t mPixelType;
	uint32_t mGLFormat;
	uint32_t mGLType;
	// what a plain upload reads per pixel; 0 for the compressed types
	uint32_t mBytesPerPixel;
	uint32_t mCompressedRGB;
	uint32_t mCompressedRGBA;
};

// One level of the chain an upload walks, as an offset into the pixel data.
struct KIVOPvrLevel {
	uint32_t mWidth;
	uint32_t mHeight;
	uint32_t mOffset;
	uint32_t mSize;
};

// The 52-byte header (version 2) in front of the pixels of a PVR texture
// file: thirteen little-endian u32s, in file order.
struct KIVOPvrHeader {
	static constexpr uint32_t HEADER_SIZE = 52;
	// "PVR!" read as a little-endian u32
	static constexpr uint32_t PVR_MAGIC = 0x21525650;

	enum : uint32_t {
		PVR_RGBA_4444 = 0x10,
		PVR_RGBA_5551 = 0x11,
		PVR_RGBA_8888 = 0x12,
		PVR_RGB_565 = 0x13,
		PVR_RGB_555 = 0x14,
		PVR_RGB_888 = 0x15,
		PVR_I_8 = 0x16,
		PVR_AI_88 = 0x17,
		PVR_PVRTC_2 = 0x18,
		PVR_PVRTC_4 = 0x19,
		PVR_BGRA_8888 = 0x1A,
		PVR_A_8 = 0x1B,
	};

	uint32_t mHeaderSize;
	uint32_t mHeight;
	uint32_t mWidth;
	uint32_t mMipMapCount;
	uint32_t mFlags;
	uint32_t mDataSize;
	uint32_t mBitCount;
	uint32_t mRBitMask;
	uint32_t mGBitMask;
	uint32_t mBBitMask;
	uint32_t mAlphaBitMask;
	uint32_t mPVR;
	uint32_t mNumSurfs;

	// Peeks the header bytes at the stream's cursor without consuming them;
	// false when fewer were there.
	bool Load(QXStream& stream);
	bool IsValid() const { return mPVR == PVR_MAGIC; }
	// The whole file: header and pixel data (wider than u32 for a lying header).
	uint64_t GetTotalSize() const { return static_cast<uint64_t>(HEADER_SIZE) + mDataSize; }
	uint32_t GetPixelType() const { return mFlags & 0xFF; }
	// Null for the pixel types no upload is defined for.
	const KIVOPvrFormat* GetFormat() const;

	// The levels an upload walks, each a slice of the pixel data of the size
	// its format gives (PVRTC with its minimum of 2 x 2 blocks): level 0 alone
	// when the mip-map count is 0, else halving until a side reaches 0. Empty
	// for pixel types without an upload, sides past what any GL takes, and
	// levels that run past the data size.
	std::vector<KIVOPvrLevel> GetLevels() const;

	// The header of PVR file bytes: false unless the bytes begin with a
	// header whose magic matches and whose data size and levels lie within
	// them, so nothing that uploads the data reads past it.
	static bool GetHeader(const void* data, size_t size, KIVOPvrHeader& header);
	// The pixel data after the header (call only on bytes GetHeader accepts).
	static const uint8_t* GetFileData(const void* data) { return static_cast<const uint8_t*>(data) + HEADER_SIZE; }
};

#endif
