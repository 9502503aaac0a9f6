#ifndef KIVO_IMAGE_LAYOUT_H
#define KIVO_IMAGE_LAYOUT_H

#include "kivo-sim/gfx/KIVOImage.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/color/QXPackedColor.h"
#include "qx-util/maths/QXSaturate.h"
#include "qx-util/color/ZKPixel.h"

#include <cstdint>
#include <limits>

// Sizes and rectangles of an image's pixels, shared by the sources of
// KIVOImage: KIVOImage.cpp (storage, pixels, decoding limits, script
// methods) and KIVOImageOperations.cpp (drawing, copying, resampling,
// conversions); KIVOImageFile.cpp holds PNG and JPEG.
namespace KIVOImageLayout {

constexpr uint32_t MAX_BYTES = std::numeric_limits<uint32_t>::max();

inline uint32_t BytesPerPixel(uint32_t colorFmt, uint32_t pixelFmt) {
	switch (pixelFmt) {
		case ZKPixel::TRUECOLOR: return QXPackedColor::GetBytesPerPixel(colorFmt);
		case ZKPixel::INDEX_8: return 1;
		default: return 0;
	}
}

using Rect64 = QXMetaRect<int64_t>;

inline QXMetaRect<int> ImageBounds(const KIVOImage& image) {
	QXMetaRect<int> bounds;
	bounds.Init(0, 0, QXSaturate<int>(image.GetWidth()), QXSaturate<int>(image.GetHeight()));
	return bounds;
}

// Script rectangles may span the whole int range, whose width does not fit an int.
inline Rect64 Widen(const QXMetaRect<int>& rect) {
	Rect64 wide;
	wide.Init(rect.xMin, rect.yMin, rect.xMax, rect.yMax);
	return wide;
}

inline int64_t Width(const Rect64& rect) {
	return rect.xMax - rect.xMin;
}

inline int64_t Height(const Rect64& rect) {
	return rect.yMax - rect.yMin;
}

} // namespace KIVOImageLayout

#endif
