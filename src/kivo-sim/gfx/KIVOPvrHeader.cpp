#include "kivo-sim/gfx/KIVOPvrHeader.h"

#include "qx-gfx/qgl.h"
#include "qx-util/streams/QXStream.h"

#include <algorithm>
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

// Bytes of one level as GL reads them. PVRTC codes blocks of 8 x 4 (2 bits
// a pixel) or 4 x 4 pixels (4 bits) in 8 bytes and a level takes 2 x 2
// blocks at least; the plain types have no minimum. The header's bit count
// is not trusted: GL reads what the format says.
uint64_t LevelSize(const KIVOPvrFormat& format, uint64_t width, uint64_t height) {
	switch (format.mPixelType) {
		case KIVOPvrHeader::PVR_PVRTC_2: return std::max<uint64_t>(width, 16) * std::max<uint64_t>(height, 8) / 4;
		case KIVOPvrHeader::PVR_PVRTC_4: return std::max<uint64_t>(width, 8) * std::max<uint64_t>(height, 8) / 2;
		default: return width * height * format.mBytesPerPixel;
	}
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
	const KIVOPvrFormat* format = GetFormat();
	// sides within the limit keep every product below within 64 bits
	if (!format || mWidth > QGL_LARGEST_TEXTURE_SIDE || mHeight > QGL_LARGEST_TEXTURE_SIDE) return {};
	std::vector<KIVOPvrLevel> levels;
	uint32_t width = mWidth;
	uint32_t height = mHeight;
	uint64_t offset = 0;
	do {
		if (mMipMapCount && (width == 0 || height == 0)) break;
		const uint64_t size = LevelSize(*format, width, height);
		if (offset + size > mDataSize) return {};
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
