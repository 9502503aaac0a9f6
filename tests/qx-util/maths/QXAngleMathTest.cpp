#include "qx-util/maths/QXAngleMath.h"

#include <gtest/gtest.h>

TEST(AngleMath, SineFoldsAnglesFromPiOn) {
	const float halfPi = 1.5707964f;
	EXPECT_EQ(QXAngleMath::Sine(3.0f * halfPi), -QXAngleMath::Sine(halfPi));
	EXPECT_EQ(QXAngleMath::Cosine(0.0f), 1.0f);
	// the float pi lies above the double pi, so it is folded to -sinf(0)
	EXPECT_EQ(QXAngleMath::Sine(3.1415927f), 0.0f);
	EXPECT_TRUE(std::signbit(QXAngleMath::Sine(3.1415927f)));
	EXPECT_NEAR(QXAngleMath::Cosine(2.0f * halfPi), -1.0f, 1e-6f);
	EXPECT_NEAR(QXAngleMath::Cotangent(halfPi / 2.0f), 1.0f, 1e-6f);
	EXPECT_EQ(QXAngleMath::SquareRoot(2.25f), 1.5f);
}
