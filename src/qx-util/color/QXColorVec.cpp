/*
 * Converts float colours to and from packed ones, red in the lowest byte. Unpacking divides by
 * 255, so 128 becomes about 0.502.
 */
#include "qx-util/color/QXColorVec.h"

#include "qx-util/color/QXPackedColor.h"

uint32_t QXColorVec::ToPackedRGBA() const {
	return QXPackedColor::PackFloatRGBA(r, g, b, a);
}

void QXColorVec::FromPackedRGBA(uint32_t packed) {
	r = static_cast<float>(packed & 0xFF) / 255.0f;
	g = static_cast<float>((packed >> 8) & 0xFF) / 255.0f;
	b = static_cast<float>((packed >> 16) & 0xFF) / 255.0f;
	a = static_cast<float>((packed >> 24) & 0xFF) / 255.0f;
}
