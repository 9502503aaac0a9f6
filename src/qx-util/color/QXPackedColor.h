#ifndef QX_PACKED_COLOR_H
#define QX_PACKED_COLOR_H

#include "qx-util/color/QXColorVec.h"

#include <cstdint>

// Packed colours (RGBA32: red in bits 0-7, green 8-15, blue 16-23, alpha
// 24-31) and the pixel storage formats images convert between. A format
// number outside the table gives 0, no bytes and no conversion everywhere.
class QXPackedColor {
public:
	// Colour formats; scripts see them as the COLOR_FMT_ constants.
	enum ColorFormat : uint32_t {
		A_8 = 0,
		RGB_888 = 1,
		RGB_565 = 2,
		RGBA_5551 = 3,
		RGBA_4444 = 4,
		RGBA_8888 = 5,
	};

	static uint32_t ComposeRGBA32(uint32_t r, uint32_t g, uint32_t b, uint32_t a);

	// Scales by 255 and truncates; colours read from scripts arrive
	// unchecked, so each channel saturates in its own byte rather than
	// spilling into its neighbour.
	static uint32_t PackFloatRGBA(float r, float g, float b, float a);
	static QXColorVec ToColorVec(uint32_t packed);

	static uint32_t PackForFormat(uint32_t packed, uint32_t colorFormat);
	static uint32_t UnpackFromFormat(uint32_t value, uint32_t colorFormat);

	// Little-endian pixel values of 1 to 4 bytes; other counts read 0 and write nothing.
	static uint32_t ReadPacked(const void* memory, uint32_t byteCount);
	static void WritePacked(void* memory, uint32_t value, uint32_t byteCount);
	static uint32_t ReadRGBA32(const void* memory, uint32_t colorFormat);

	static void ConvertPixels(void* destination, uint32_t destinationFormat, const void* source, uint32_t sourceFormat, uint32_t count);
	static void PremultiplyPixels(void* memory, uint32_t colorFormat, uint32_t count);

	static uint32_t Mean(uint32_t c0, uint32_t c1);
	static uint32_t Mean(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);

	// Per channel c0 + floor(w (c1 - c0) / 256) for an 8-bit weight w.
	static uint32_t MixFixed8(uint32_t c0, uint32_t c1, uint32_t weight);
	// c0, c1 are the upper pair, c2, c3 the lower pair.
	static uint32_t MixBilinearFixed8(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t xWeight, uint32_t yWeight);
	static uint32_t PickNearestFixed8(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t xWeight, uint32_t yWeight);

	static uint32_t GetBitDepth(uint32_t colorFormat);
	static uint32_t GetBytesPerPixel(uint32_t colorFormat);
	static uint32_t GetValueMask(uint32_t colorFormat);

	static uint32_t GetPixelBits(uint32_t pixelFormat, uint32_t colorFormat);
	static uint32_t GetPixelMask(uint32_t pixelFormat, uint32_t colorFormat);
	static uint32_t GetPaletteCount(uint32_t pixelFormat, uint32_t colorFormat);
	static float GetPixelBytes(uint32_t pixelFormat, uint32_t colorFormat);
	static uint32_t GetPaletteSize(uint32_t pixelFormat, uint32_t colorFormat);
};

#endif
