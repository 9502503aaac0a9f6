/*
 * Converts, blends and measures pixels, with 32-bit RGBA as the common form between storage
 * formats. A conversion reads a pixel's bytes into an integer, unpacks it to RGBA32, packs that
 * for the destination format and writes the bytes back. Blending works on each 8-bit channel
 * separately so nothing carries into a neighbour. The size queries share one table of formats and
 * treat indexed pixels apart from the colours in their palette.
 */
#include "qx-util/color/QXPackedColor.h"

#include "qx-util/maths/QXSaturate.h"
#include "qx-util/color/ZKPixel.h"

#include <cstring>

// Packed colours are moved as whole u32 blocks whose bytes must read r, g, b, a.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "packed colours assume a little-endian host");

namespace {

// Counted in pixels: 2048 of 4 bytes take 8 KiB of stack.
const uint32_t BATCH_SIZE = 2048;
const uint32_t TOTAL_COLOR_FORMATS = 6;

struct ColorFormatInfo {
	uint32_t bitDepth;
	uint32_t bytesPerPixel;
	uint32_t valueMask;
};

// Indexed by ColorFormat, so the rows must keep the order of that enum.
const ColorFormatInfo COLOR_FORMATS[TOTAL_COLOR_FORMATS] = {
	{8, 1, 0xFF},
	{24, 3, 0xFFFFFF},
	{16, 2, 0xFFFF},
	{16, 2, 0xFFFF},
	{16, 2, 0xFFFF},
	{32, 4, 0xFFFFFFFF},
};

uint32_t Channel(uint32_t color, int channel) { return (color >> (channel * 8)) & 0xFF; }

// Values are not masked, so each must already fit in 8 bits.
uint32_t Compose(const uint32_t channels[4]) {
	return channels[0] | (channels[1] << 8) | (channels[2] << 16) | (channels[3] << 24);
}

// Script colours are doubles narrowed to float; one beyond the int range
// saturates, as the original hardware's conversion did.
uint32_t ScaleToByteBits(float value) {
	// 0.5 gives 127.5 and truncates to 127; 1.5 gives 382.5 and saturates to 255.
	return QXSaturate<uint8_t>(value * 255.0f);
}

} // namespace

// Each argument must be 0 to 255: the terms are added unmasked, so r = 256 would raise green by
// one.
uint32_t QXPackedColor::ComposeRGBA32(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
	return r + (g << 8) + (b << 16) + (a << 24);
}

uint32_t QXPackedColor::PackFloatRGBA(float r, float g, float b, float a) {
	return ScaleToByteBits(r) | (ScaleToByteBits(g) << 8) | (ScaleToByteBits(b) << 16) | (ScaleToByteBits(a) << 24);
}

QXColorVec QXPackedColor::ToColorVec(uint32_t packed) {
	QXColorVec color;
	color.FromPackedRGBA(packed);
	return color;
}

// Narrows each channel by dropping its low bits, without rounding. The result sits in the low bits
// of the return value, ready for WritePacked.
uint32_t QXPackedColor::PackForFormat(uint32_t packed, uint32_t colorFormat) {
	uint32_t r = Channel(packed, 0);
	uint32_t g = Channel(packed, 1);
	uint32_t b = Channel(packed, 2);
	uint32_t a = Channel(packed, 3);
	switch (colorFormat) {
		case A_8:
			return a;
		case RGB_888:
			return packed & 0x00FFFFFF;
		case RGB_565:
			// Red takes the top bits here and in 4444, but the bottom bits in 5551.
			return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
		case RGBA_5551:
			// any of the top four alpha bits makes the pixel opaque
			return (r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10) | ((a >= 16) ? 0x8000 : 0);
		case RGBA_4444:
			// Channels 0x10, 0x20, 0x40, 0x80 pack to 0x1248.
			return ((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4);
		case RGBA_8888:
			return packed;
		default:
			return 0;
	}
}

// The low bits of each channel stay zero: no bit replication, so white
// through 565 comes back as (248, 252, 248).
uint32_t QXPackedColor::UnpackFromFormat(uint32_t value, uint32_t colorFormat) {
	switch (colorFormat) {
		case A_8:
			// An alpha-only pixel becomes black with that alpha.
			return (value & 0xFF) << 24;
		case RGB_888:
			// Formats that store no alpha unpack as opaque.
			return (value & 0x00FFFFFF) | 0xFF000000;
		case RGB_565: {
			const uint32_t channels[4] = {((value >> 11) & 31) << 3, ((value >> 5) & 63) << 2, (value & 31) << 3, 255};
			return Compose(channels);
		}
		case RGBA_5551: {
			const uint32_t channels[4] = {(value & 31) << 3, ((value >> 5) & 31) << 3, ((value >> 10) & 31) << 3,
				(value & 0x8000) ? 255u : 0u};
			return Compose(channels);
		}
		// Alpha loses its low bits too: a stored 15 returns as 240, not 255.
		case RGBA_4444: {
			const uint32_t channels[4] = {((value >> 12) & 15) << 4, ((value >> 8) & 15) << 4, ((value >> 4) & 15) << 4,
				(value & 15) << 4};
			return Compose(channels);
		}
		case RGBA_8888:
			return value;
		default:
			return 0;
	}
}

// Assembling byte by byte lets the pixel sit at any address, which 3-byte formats need.
uint32_t QXPackedColor::ReadPacked(const void* memory, uint32_t byteCount) {
	if ((byteCount < 1) || (byteCount > 4)) return 0;
	const uint8_t* bytes = static_cast<const uint8_t*>(memory);
	uint32_t value = 0;
	for (uint32_t i = 0; i < byteCount; ++i) value |= static_cast<uint32_t>(bytes[i]) << (i * 8);
	return value;
}

void QXPackedColor::WritePacked(void* memory, uint32_t value, uint32_t byteCount) {
	if ((byteCount < 1) || (byteCount > 4)) return;
	uint8_t* bytes = static_cast<uint8_t*>(memory);
	for (uint32_t i = 0; i < byteCount; ++i) bytes[i] = static_cast<uint8_t>(value >> (i * 8));
}

// An unknown format has a size of 0 bytes, so the memory is not touched and the result is 0.
uint32_t QXPackedColor::ReadRGBA32(const void* memory, uint32_t colorFormat) {
	return UnpackFromFormat(ReadPacked(memory, GetBytesPerPixel(colorFormat)), colorFormat);
}

// Goes through RGBA32 a batch at a time. Each batch is read in full before it is written, so
// converting in place works when destination pixels are no wider than source pixels. An unknown
// format on either side leaves the destination unchanged.
void QXPackedColor::ConvertPixels(void* destination, uint32_t destinationFormat, const void* source, uint32_t sourceFormat,
	uint32_t count) {

	if (sourceFormat >= TOTAL_COLOR_FORMATS) return;

	uint8_t* out = static_cast<uint8_t*>(destination);
	const uint8_t* in = static_cast<const uint8_t*>(source);
	const uint32_t sourceBytes = GetBytesPerPixel(sourceFormat);
	const uint32_t destinationBytes = GetBytesPerPixel(destinationFormat);

	// a fixed batch on the stack: conversions of any size allocate nothing
	uint32_t batch[BATCH_SIZE];

	for (uint32_t remaining = count; remaining > 0;) {
		// A count of 5000 runs as 2048, 2048 and 904.
		const uint32_t total = (remaining < BATCH_SIZE) ? remaining : BATCH_SIZE;
		remaining -= total;

		// These pixels already have the batch's layout, so a plain copy replaces the per-pixel
		// work.
		if (sourceFormat == RGBA_8888) {
			memcpy(batch, in, total * sizeof(uint32_t));
		} else {
			for (uint32_t i = 0; i < total; ++i) {
				batch[i] = UnpackFromFormat(ReadPacked(in + (i * sourceBytes), sourceBytes), sourceFormat);
			}
		}
		in += total * sourceBytes;

		if (destinationFormat == RGBA_8888) {
			memcpy(out, batch, total * sizeof(uint32_t));
		} else if (destinationFormat < TOTAL_COLOR_FORMATS) {
			for (uint32_t i = 0; i < total; ++i) {
				WritePacked(out + (i * destinationBytes), PackForFormat(batch[i], destinationFormat), destinationBytes);
			}
		}
		out += total * destinationBytes;
	}
}

// Scales colour by alpha in place and leaves alpha itself as it was. Formats without a case below
// are not changed. Running it twice darkens translucent pixels again.
void QXPackedColor::PremultiplyPixels(void* memory, uint32_t colorFormat, uint32_t count) {
	uint8_t* pixel = static_cast<uint8_t*>(memory);
	switch (colorFormat) {
		case RGBA_5551:
			for (uint32_t i = 0; i < count; ++i, pixel += 2) {
				// With one alpha bit a pixel is either kept whole or cleared to zero.
				if (!(ReadPacked(pixel, 2) & 0x8000)) WritePacked(pixel, 0, 2);
			}
			break;
		case RGBA_4444:
			for (uint32_t i = 0; i < count; ++i, pixel += 2) {
				uint32_t value = ReadPacked(pixel, 2);
				uint32_t alpha = value & 15;
				uint32_t premultiplied = alpha;
				for (int shift = 4; shift <= 12; shift += 4) {
					// Dividing by 16 keeps the product within its 4 bits: alpha 15 with channel 15
					// gives 225 / 16 = 14.
					premultiplied |= ((alpha * ((value >> shift) & 15)) / 16) << shift;
				}
				WritePacked(pixel, premultiplied, 2);
			}
			break;
		case RGBA_8888:
			// divides by 256, not 255: a fully opaque 255 channel becomes 254
			for (uint32_t i = 0; i < count; ++i, pixel += 4) {
				uint32_t alpha = pixel[3];
				for (int channel = 0; channel < 3; ++channel) {
					// Alpha 128 turns a channel of 200 into 25600 >> 8 = 100.
					pixel[channel] = static_cast<uint8_t>((alpha * pixel[channel]) >> 8);
				}
			}
			break;
		default:
			break;
	}
}

uint32_t QXPackedColor::Mean(uint32_t c0, uint32_t c1) {
	uint32_t channels[4];
	for (int channel = 0; channel < 4; ++channel) {
		// The sum may need 9 bits, so it is formed outside the packed value; halves round down,
		// and 255 with 0 gives 127.
		channels[channel] = (Channel(c0, channel) + Channel(c1, channel)) >> 1;
	}
	return Compose(channels);
}

uint32_t QXPackedColor::Mean(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
	uint32_t channels[4];
	for (int channel = 0; channel < 4; ++channel) {
		channels[channel] = (Channel(c0, channel) + Channel(c1, channel) + Channel(c2, channel) + Channel(c3, channel)) >> 2;
	}
	return Compose(channels);
}

uint32_t QXPackedColor::MixFixed8(uint32_t c0, uint32_t c1, uint32_t weight) {
	// The weight wraps at 256, which acts as 0. The largest, 255, takes a channel from 0 to 254 on
	// the way to 255.
	const int32_t w = static_cast<int32_t>(weight & 0xFF);
	uint32_t channels[4];
	for (int channel = 0; channel < 4; ++channel) {
		int32_t from = static_cast<int32_t>(Channel(c0, channel));
		int32_t step = w * (static_cast<int32_t>(Channel(c1, channel)) - from);
		// floor toward minus infinity, so a falling channel reaches its target
		int32_t floored = (step >= 0) ? (step / 256) : -((255 - step) / 256);
		// From 10 to 9 with weight 1, the step of -1 floors to -1 and gives 9. The result stays
		// between the two inputs, so Compose gets a valid byte.
		channels[channel] = static_cast<uint32_t>(from + floored);
	}
	return Compose(channels);
}

uint32_t QXPackedColor::MixBilinearFixed8(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t xWeight,
	uint32_t yWeight) {
	// Blends across each row first, then between the rows; every blend rounds down on its own.
	return MixFixed8(MixFixed8(c0, c1, xWeight), MixFixed8(c2, c3, xWeight), yWeight);
}

uint32_t QXPackedColor::PickNearestFixed8(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t xWeight,
	uint32_t yWeight) {
	// A weight of 128 already picks the farther pixel. Weights are not masked here, so 256 picks
	// it too, unlike in MixFixed8.
	if (yWeight < 128) return (xWeight < 128) ? c0 : c1;
	return (xWeight < 128) ? c2 : c3;
}

uint32_t QXPackedColor::GetBitDepth(uint32_t colorFormat) {
	return (colorFormat < TOTAL_COLOR_FORMATS) ? COLOR_FORMATS[colorFormat].bitDepth : 0;
}

uint32_t QXPackedColor::GetBytesPerPixel(uint32_t colorFormat) {
	return (colorFormat < TOTAL_COLOR_FORMATS) ? COLOR_FORMATS[colorFormat].bytesPerPixel : 0;
}

uint32_t QXPackedColor::GetValueMask(uint32_t colorFormat) {
	return (colorFormat < TOTAL_COLOR_FORMATS) ? COLOR_FORMATS[colorFormat].valueMask : 0;
}

// An indexed pixel's width depends on the index alone; the colour format then describes the
// palette entries.
uint32_t QXPackedColor::GetPixelBits(uint32_t pixelFormat, uint32_t colorFormat) {
	switch (pixelFormat) {
		case ZKPixel::TRUECOLOR: return GetBitDepth(colorFormat);
		case ZKPixel::INDEX_4: return 4;
		case ZKPixel::INDEX_8: return 8;
		default: return 0;
	}
}

uint32_t QXPackedColor::GetPixelMask(uint32_t pixelFormat, uint32_t colorFormat) {
	switch (pixelFormat) {
		case ZKPixel::TRUECOLOR: return GetValueMask(colorFormat);
		case ZKPixel::INDEX_4: return 15;
		case ZKPixel::INDEX_8: return 255;
		default: return 0;
	}
}

// Truecolor pixels have no palette and fall to the default 0.
uint32_t QXPackedColor::GetPaletteCount(uint32_t pixelFormat, uint32_t /*colorFormat*/) {
	switch (pixelFormat) {
		case ZKPixel::INDEX_4: return 16;
		case ZKPixel::INDEX_8: return 256;
		default: return 0;
	}
}

// Returned as a float because two 4-bit pixels share a byte.
float QXPackedColor::GetPixelBytes(uint32_t pixelFormat, uint32_t colorFormat) {
	switch (pixelFormat) {
		case ZKPixel::TRUECOLOR: return static_cast<float>(GetBytesPerPixel(colorFormat));
		case ZKPixel::INDEX_4: return 0.5f;
		case ZKPixel::INDEX_8: return 1.0f;
		default: return 0.0f;
	}
}

// In bytes: an 8-bit index over RGBA_4444 needs 256 * 2 = 512.
uint32_t QXPackedColor::GetPaletteSize(uint32_t pixelFormat, uint32_t colorFormat) {
	return GetPaletteCount(pixelFormat, colorFormat) * GetBytesPerPixel(colorFormat);
}
