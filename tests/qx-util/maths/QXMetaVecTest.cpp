/*
 * Checks the 2D and 3D vectors: quarter turns, lengths, products, normalising and arithmetic. Many
 * methods change the vector they are called on, including the 3D Cross, while the minus and plus
 * operators return a new one. Whole-number inputs such as 3, 4, 5 keep most results exact.
 */
#include "qx-util/maths/QXMetaVec2D.h"
#include "qx-util/maths/QXMetaVec3D.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(MetaVec2D, RotationsFollowScreenAxesWithYDown) {
	QXMetaVec2D<float> clockwise(1.0f, 0.0f);
	clockwise.Rotate90Clockwise();
	// With y pointing down, a clockwise quarter turn takes right (1, 0) to down (0, 1).
	EXPECT_EQ(clockwise.x, 0.0f);
	EXPECT_EQ(clockwise.y, 1.0f);

	QXMetaVec2D<float> anticlockwise(1.0f, 0.0f);
	anticlockwise.Rotate90Anticlockwise();
	EXPECT_EQ(anticlockwise.x, 0.0f);
	EXPECT_EQ(anticlockwise.y, -1.0f);
}

TEST(MetaVec2D, MeasuresAndNormalises) {
	QXMetaVec2D<float> v(3.0f, 4.0f);
	EXPECT_EQ(v.Length(), 5.0f);
	// The difference is (3, -4), again of length 5.
	EXPECT_EQ(v.Dist(QXMetaVec2D<float>(0.0f, 8.0f)), 5.0f);
	EXPECT_EQ(v.Cross(QXMetaVec2D<float>(1.0f, 2.0f)), 3.0f * 2.0f - 1.0f * 4.0f);

	QXMetaVec2D<float> difference = v - QXMetaVec2D<float>(1.0f, 1.0f);
	EXPECT_EQ(difference.x, 2.0f);
	EXPECT_EQ(difference.y, 3.0f);

	v.Scale(2.0f, 0.5f);
	EXPECT_EQ(v.x, 6.0f);
	EXPECT_EQ(v.y, 2.0f);

	QXMetaVec2D<float> unit(3.0f, 4.0f);
	// Norm returns the length from before the division, so a caller gets both the length and the
	// unit vector.
	EXPECT_EQ(unit.Norm(), 5.0f);
	EXPECT_FLOAT_EQ(unit.x, 0.6f);
	EXPECT_FLOAT_EQ(unit.y, 0.8f);
}

TEST(MetaVec3D, CrossIsInPlaceAndRightHanded) {
	QXMetaVec3D<float> x(1.0f, 0.0f, 0.0f);
	x.Cross(QXMetaVec3D<float>(0.0f, 1.0f, 0.0f));
	EXPECT_EQ(x.x, 0.0f);
	EXPECT_EQ(x.y, 0.0f);
	EXPECT_EQ(x.z, 1.0f);

	QXMetaVec3D<float> a(1.0f, 2.0f, 3.0f);
	a.Cross(QXMetaVec3D<float>(4.0f, 5.0f, 6.0f));
	// The x term is 2 * 6 - 3 * 5 = -3. Later terms need the old x and y, so writing results too
	// early would spoil them.
	EXPECT_EQ(a.x, -3.0f);
	EXPECT_EQ(a.y, 6.0f);
	EXPECT_EQ(a.z, -3.0f);
}

TEST(MetaVec3D, NormSafeLeavesZeroVectorWhileNormYieldsNonNumbers) {
	QXMetaVec3D<float> safe(0.0f, 0.0f, 0.0f);
	EXPECT_EQ(safe.NormSafe(), 0.0f);
	EXPECT_EQ(safe.x, 0.0f);
	EXPECT_EQ(safe.y, 0.0f);
	EXPECT_EQ(safe.z, 0.0f);

	QXMetaVec3D<float> unsafe(0.0f, 0.0f, 0.0f);
	EXPECT_EQ(unsafe.Norm(), 0.0f);
	// Norm divides 0 by 0 here, so callers that may pass a zero vector need NormSafe.
	EXPECT_TRUE(std::isnan(unsafe.x));

	QXMetaVec3D<float> v(0.0f, 3.0f, 4.0f);
	EXPECT_EQ(v.NormSafe(), 5.0f);
	EXPECT_FLOAT_EQ(v.y, 0.6f);
	EXPECT_FLOAT_EQ(v.z, 0.8f);
}

TEST(MetaVec3D, ComponentWiseArithmetic) {
	QXMetaVec3D<float> v;
	v.Init(QXMetaVec2D<float>(1.0f, 2.0f));
	EXPECT_EQ(v.z, 0.0f);

	v.Add(QXMetaVec3D<float>(1.0f, 1.0f, 1.0f));
	v.Sub(QXMetaVec3D<float>(0.0f, 0.0f, 3.0f));
	v.Scale(2.0f);
	// The steps give (2, 3, 1), then (2, 3, -2), then twice that.
	EXPECT_EQ(v.x, 4.0f);
	EXPECT_EQ(v.y, 6.0f);
	EXPECT_EQ(v.z, -4.0f);

	QXMetaVec3D<float> sum = v + QXMetaVec3D<float>(1.0f, 1.0f, 1.0f);
	EXPECT_EQ(sum.x, 5.0f);
	EXPECT_EQ(v.Dot(QXMetaVec3D<float>(1.0f, 1.0f, 1.0f)), 6.0f);
	EXPECT_EQ(QXMetaVec3D<float>(1.0f, 2.0f, 2.0f).Length(), 3.0f);
	EXPECT_EQ(QXMetaVec3D<float>(1.0f, 2.0f, 2.0f).Dist(QXMetaVec3D<float>(1.0f, 2.0f, 0.0f)), 2.0f);
}
