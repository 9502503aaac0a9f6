/*
 * Checks that QXColorVec converts between four floats and a packed 32-bit colour, and that its
 * arithmetic works per component without clamping.
 */
#include "qx-util/color/QXColorVec.h"

#include <gtest/gtest.h>

TEST(ColorVec, PacksAndUnpacksBytes) {
	QXColorVec color(1.0f, 0.5f, 0.0f, 1.0f);
	// Red is the lowest byte and alpha the highest; 0.5 * 255 = 127.5 is cut to 0x7F.
	EXPECT_EQ(color.ToPackedRGBA(), 0xFF007FFFu);

	QXColorVec unpacked(0.0f, 0.0f, 0.0f, 0.0f);
	unpacked.FromPackedRGBA(0x80FF3300u);
	EXPECT_EQ(unpacked.r, 0.0f);
	EXPECT_FLOAT_EQ(unpacked.g, 0x33 / 255.0f);
	EXPECT_EQ(unpacked.b, 1.0f);
	EXPECT_FLOAT_EQ(unpacked.a, 128.0f / 255.0f);
}

TEST(ColorVec, ComponentArithmetic) {
	QXColorVec color(0.5f, 0.5f, 1.0f, 1.0f);
	QXColorVec product = color * QXColorVec(0.5f, 2.0f, 0.0f, 0.5f);
	EXPECT_EQ(product.r, 0.25f);
	EXPECT_EQ(product.g, 1.0f);
	EXPECT_EQ(product.b, 0.0f);
	EXPECT_EQ(product.a, 0.5f);
	EXPECT_EQ(color.r, 0.5f);  // operator* leaves its operands alone

	color.MultiplyBy(QXColorVec(2.0f, 2.0f, 2.0f, 2.0f));
	color.Add(QXColorVec(0.5f, 0.0f, 0.0f, -1.0f));
	EXPECT_EQ(color.r, 1.5f);  // not clamped
	EXPECT_EQ(color.a, 1.0f);

	// Works on a copy: alpha becomes 1.0 * 0.25 and the colour channels stay.
	QXColorVec faded = color.ScaleAlpha(0.25f);
	EXPECT_EQ(faded.r, 1.5f);
	EXPECT_EQ(faded.b, 2.0f);
	EXPECT_EQ(faded.a, 0.25f);

	color.Assign(0.1f, 0.2f, 0.3f, 0.4f);
	EXPECT_EQ(color.g, 0.2f);
}
