/*
 * Checks the float helpers mostly at their edges: signed zeros, infinities, NaN, values too big
 * for an integer, and bounds that meet or cross. The random tests seed the C library's generator
 * first, so a failing run can be repeated.
 */
#include "qx-util/maths/QXFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

TEST(Float, FloatToIntKeyOrdersLikeTheFloats) {
	const float ordered[] = {-std::numeric_limits<float>::infinity(), -2.0f, -1.0f, -0.0f, 0.0f, 1.0f, 2.0f,
		std::numeric_limits<float>::infinity()};
	for (size_t i = 1; i < sizeof(ordered) / sizeof(ordered[0]); ++i) {
		EXPECT_LT(QXFloat::FloatToIntKey(ordered[i - 1]), QXFloat::FloatToIntKey(ordered[i])) << ordered[i];
	}
	// The two zeros compare equal as floats but get neighbouring keys, -0 just below +0. Keys must
	// be compared as unsigned.
	EXPECT_EQ(QXFloat::FloatToIntKey(0.0f), 0x80000000u);
	EXPECT_EQ(QXFloat::FloatToIntKey(-0.0f), 0x7FFFFFFFu);
}

TEST(Float, IntegerConversionsTruncateTowardZeroAndSaturate) {
	struct Case {
		float value;
		int32_t asInt;
		uint32_t asIndex;
	};
	// A plain cast of NaN or an out-of-range float is undefined in C++, so these results must come
	// from explicit handling. ToIndex also turns negatives into 0.
	const Case cases[] = {
		{-3.9f, -3, 0},
		{-3.5f, -3, 0},
		{3.9f, 3, 3},
		{0.0f, 0, 0},
		{1e10f, INT32_MAX, UINT32_MAX},
		{-1e10f, INT32_MIN, 0},
		{std::numeric_limits<float>::quiet_NaN(), 0, 0},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(QXFloat::ToInt(c.value), c.asInt) << c.value;
		EXPECT_EQ(QXFloat::ToIndex(c.value), c.asIndex) << c.value;
	}
}

TEST(Float, ClampTestsLowerBoundFirstAndPassesNaN) {
	EXPECT_EQ(QXFloat::Clamp(-1.0f, 0.0f, 1.0f), 0.0f);
	EXPECT_EQ(QXFloat::Clamp(2.0f, 0.0f, 1.0f), 1.0f);
	EXPECT_EQ(QXFloat::Clamp(0.5f, 0.0f, 1.0f), 0.5f);
	EXPECT_EQ(QXFloat::Clamp(0.0f, 3.0f, 1.0f), 3.0f);  // inverted bounds: the lower one is tested first
	// NaN fails both bound comparisons, so it comes out unchanged.
	EXPECT_TRUE(std::isnan(QXFloat::Clamp(std::nanf(""), 0.0f, 1.0f)));
}

TEST(Float, SmallHelpers) {
	EXPECT_EQ(QXFloat::Abs(-2.5f), 2.5f);
	EXPECT_EQ(QXFloat::Max(1.0f, 2.0f), 2.0f);
	EXPECT_EQ(QXFloat::Floor(-1.5f), -2.0f);
	// The tolerance is inclusive: a difference of exactly 0.5 still counts as close.
	EXPECT_TRUE(QXFloat::IsClose(1.0f, 1.5f, 0.5f));
	EXPECT_FALSE(QXFloat::IsClose(1.0f, 1.5f, 0.49f));
	EXPECT_TRUE(QXFloat::ToBoolean(-0.1f));
	EXPECT_FALSE(QXFloat::ToBoolean(0.0f));
	EXPECT_EQ(QXFloat::FromBoolean(true), 1.0f);
	EXPECT_EQ(QXFloat::FromBoolean(false), 0.0f);
}

TEST(Float, RandStaysWithinRange) {
	srand(7);
	for (int i = 0; i < 1000; ++i) {
		float unit = QXFloat::Rand();
		EXPECT_GE(unit, 0.0f);
		EXPECT_LT(unit, 1.0f);
		float ranged = QXFloat::Rand(-2.0f, 3.0f);
		EXPECT_GE(ranged, -2.0f);
		// Unlike the unit draw, the ranged one may equal its upper bound.
		EXPECT_LE(ranged, 3.0f);
	}
	EXPECT_EQ(QXFloat::Rand(4.0f, 4.0f), 4.0f);
	EXPECT_EQ(QXFloat::Rand(0.0f), 0.0f);
}

TEST(Float, RandNeverReturnsOneForTheLargestDraws) {
	// glibc's first draw after this seed is 2147483636, which as a float
	// rounds up to 2^31
	srand(22100322);
	// Dividing that rounded draw by 2^31 would give exactly 1.
	EXPECT_LT(QXFloat::Rand(), 1.0f);
	// Seeding again restarts the sequence, so the raw draw can be checked. A C library with
	// another generator fails here rather than passing without testing the edge.
	srand(22100322);
	EXPECT_EQ(rand(), 2147483636);
}
