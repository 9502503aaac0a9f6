#include "kivo-sim/gfx/KIVOPvrHeader.h"

#include "qx-gfx/qgl.h"
#include "qx-util/QXStream.h"

#include <cstring>

static_assert(sizeof(KIVOPvrHeader) == KIVOPvrHeader::HEADER_SIZE, "the header is read as it lies in the file");

namespace {

const KIVOPvrFormat kFormats[] = {
	{KIVOPvrHeader::PVR_RGBA_4444, QGL_RGBA, QGL_UNSIGNED_SHORT_4_4_4_4, 2, 0, 0},
	{KIVOPvrHeader::PVR_RGBA_5551, QGL_RGBA, QGL_UNSIGNED_SHORT_5_5_5_1, 2, 0, 0},
	{KIVOPvrHeader::PVR_RGBA_8888, QGL_RGBA, QGL_PIXEL_TYPE_UNSIGNED_BYTE, 4, 0, 0},
	{KIVOPvrHeader::PVR_RGB_565, QGL_RGB, QGL_UNSIGNED_SHORT_5_6_5, 2, 0, 0},
	{KIVOPvrHeader::PVR_RGB_888, QGL_RGB, QGL_PIXEL_TYPE_UNSIGNED_BYTE, 3, 0, 0},
	{KIVOPvrHeader::PVR_I_8, QGL_LUMINANCE, QGL_PIXEL_TYPE_UNSIGNED_BYTE, 1, 0, 0},
	{KIVOPvrHeader::PVR_AI_88, QGL_LUMINANCE_ALPHA, QGL_PIXEL_TYPE_UNSIGNED_BYTE, 2, 0, 0},
	{KIVOPvrHeader::PVR_PVRTC_2, 0, 0, 0, QGL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, QGL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG},
	{KIVOPvrHeader::PVR_PVRTC_4, 0, 0, 0, QGL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, QGL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG},
	{KIVOPvrHeader::PVR_BGRA_8888, QGL_BGRA, QGL_PIXEL_TYPE_UNSIGNED_BYTE, 4, 0, 0},
	{KIVOPvrHeader::PVR_A_8, QGL_ALPHA, QGL_PIXEL_TYPE_UNSIGNED_BYTE, 1, 0, 0},
};

// a x b x c, or false when it does not fit in 64 bits
bool Product(uint64_t a, uint64_t b, uint64_t c, uint64_t& out) {
	uint64_t ab;
	return !__builtin_mul_overflow(a, b, &ab) && !__builtin_mul_overflow(ab, c, &out);
}

} // namespace

bool KIVOPvrHeader::Load(QXStream& stream) {
	return stream.LookAhead(this, HEADER_SIZE) == HEADER_SIZE;
}

const KIVOPvrFormat* KIVOPvrHeader::GetFormat() const {
	for (const KIVOPvrFormat& format : kFormats) {
		if (format.mPixelType == GetPixelType()) return &format;
	}
	return nullptr;
}

std::vector<KIVOPvrLevel> KIVOPvrHeader::GetLevels() const {
	std::vector<KIVOPvrLevel> levels;
	const KIVOPvrFormat* format = GetFormat();
	uint32_t width = mWidth;
	uint32_t height = mHeight;
	uint64_t offset = 0;
	do {
		if (mMipMapCount && (width == 0 || height == 0)) break;
		uint64_t bits;
		uint64_t plainBytes = 0;
		if (!Product(width, height, mBitCount, bits)) return {};
		if (format && !Product(width, height, format->mBytesPerPixel, plainBytes)) return {};
		const uint64_t size = bits / 8 < 32 ? 32 : bits / 8;
		// a plain upload reads what the GL format says, whatever the header's bit count
		const uint64_t reads = plainBytes > size ? plainBytes : size;
		if (offset + reads > mDataSize) return {};
		levels.push_back(KIVOPvrLevel {width, height, static_cast<uint32_t>(offset), static_cast<uint32_t>(size)});
		offset += size;
		width /= 2;
		height /= 2;
	} while (mMipMapCount);
	return levels;
}

bool KIVOPvrHeader::GetHeader(const void* data, size_t size, KIVOPvrHeader& header) {
	if (!data || size < HEADER_SIZE) return false;
	memcpy(&header, data, HEADER_SIZE);
	if (!header.IsValid() || header.GetTotalSize() > size) return false;
	return !header.GetLevels().empty();
}
