/*
 * Pins the easing curves to exact values, then checks how blending builds on them. A blend goes
 * from the start value towards the end value by the shaped share of their difference, so the same
 * shape numbers reappear in the blend tests. The weighted forms first mix the curve with the
 * straight line. Comparisons are exact because the sample times and results are sums of powers of
 * two that a float holds without rounding.
 */
#include "qx-util/maths/QXEase.h"

#include <gtest/gtest.h>

TEST(Ease, ShapeOfEveryCurve) {
	struct Case {
		uint32_t curve;
		const char* name;
		float at[5];  // t = 0, 0.25, 0.5, 0.75, 1
	};
	// The values follow simple powers: EASE_OUT is t^4 and EASE_IN is 1 - (1 - t)^4, so at 0.25
	// they give 0.00390625 and 0.68359375. The sharp pair is not a mirror image: SHARP_EASE_IN
	// fits the eighth power, SHARP_EASE_OUT the sixth.
	const Case cases[] = {
		{QXEase::EASE_IN, "EASE_IN", {0.0f, 0.68359375f, 0.9375f, 0.99609375f, 1.0f}},
		{QXEase::EASE_OUT, "EASE_OUT", {0.0f, 0.00390625f, 0.0625f, 0.31640625f, 1.0f}},
		{QXEase::FLAT, "FLAT", {0.0f, 0.0f, 0.0f, 0.0f, 1.0f}},
		{QXEase::LINEAR, "LINEAR", {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
		{QXEase::SHARP_EASE_IN, "SHARP_EASE_IN", {0.0f, 0.8998870849609375f, 0.99609375f, 0.9999847412109375f, 1.0f}},
		{QXEase::SHARP_EASE_OUT, "SHARP_EASE_OUT", {0.0f, 0.000244140625f, 0.015625f, 0.177978515625f, 1.0f}},
		{QXEase::SHARP_SMOOTH, "SHARP_SMOOTH", {0.0f, 0.0078125f, 0.5f, 0.9921875f, 1.0f}},
		{QXEase::SMOOTH, "SMOOTH", {0.0f, 0.03125f, 0.5f, 0.96875f, 1.0f}},
		{QXEase::SOFT_EASE_IN, "SOFT_EASE_IN", {0.0f, 0.4375f, 0.75f, 0.9375f, 1.0f}},
		{QXEase::SOFT_EASE_OUT, "SOFT_EASE_OUT", {0.0f, 0.0625f, 0.25f, 0.5625f, 1.0f}},
		{QXEase::SOFT_SMOOTH, "SOFT_SMOOTH", {0.0f, 0.125f, 0.5f, 0.875f, 1.0f}},
	};
	const float times[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
	for (const Case& c : cases) {
		for (int i = 0; i < 5; ++i) {
			EXPECT_EQ(QXEase::Shape(c.curve, times[i]), c.at[i]) << c.name << " at " << times[i];
		}
	}
}

TEST(Ease, FlatStepsOnlyAtOne) {
	EXPECT_EQ(QXEase::Shape(QXEase::FLAT, 0.999f), 0.0f);
	EXPECT_EQ(QXEase::Blend(QXEase::FLAT, 10.0f, 20.0f, 0.999f), 10.0f);
	EXPECT_EQ(QXEase::Blend(QXEase::FLAT, 10.0f, 20.0f, 1.0f), 20.0f);
	EXPECT_EQ(QXEase::Blend(QXEase::FLAT, 10.0f, 20.0f, 3.0f), 20.0f);
}

TEST(Ease, UnknownCurveShapesToZero) {
	// A shape of 0 makes the blend stay at its start value, 10.
	for (uint32_t curve : {11u, 12u, 0xFFFFFFFFu}) {
		EXPECT_EQ(QXEase::Shape(curve, 0.7f), 0.0f) << curve;
		EXPECT_EQ(QXEase::Blend(curve, 10.0f, 20.0f, 0.7f), 10.0f) << curve;
	}
}

TEST(Ease, TimeIsNotClamped) {
	EXPECT_EQ(QXEase::Shape(QXEase::EASE_OUT, 2.0f), 16.0f);
	EXPECT_EQ(QXEase::Shape(QXEase::LINEAR, -0.5f), -0.5f);
	// 1 - (1 - 2)^2 is 0: past t = 1 this curve turns back down.
	EXPECT_EQ(QXEase::Shape(QXEase::SOFT_EASE_IN, 2.0f), 0.0f);
}

TEST(Ease, BlendMovesByTheShape) {
	EXPECT_EQ(QXEase::Blend(QXEase::LINEAR, 10.0f, 20.0f, 0.25f), 12.5f);
	EXPECT_EQ(QXEase::Blend(QXEase::EASE_OUT, 10.0f, 20.0f, 0.5f), 10.625f);
	EXPECT_EQ(QXEase::Blend(QXEase::SMOOTH, 20.0f, 10.0f, 0.25f), 19.6875f);
}

TEST(Ease, WeightBlendsCurveWithStraightLine) {
	struct Case {
		float weight;
		float shape;
	};
	// The shape is weight * curve + (1 - weight) * t. With the curve at 0.0625 and t at 0.5,
	// weight 0.5 gives 0.03125 + 0.25 = 0.28125. Weight 2 is not clamped and gives 0.125 - 0.5 =
	// -0.375.
	const Case cases[] = {{0.0f, 0.5f}, {1.0f, 0.0625f}, {0.5f, 0.28125f}, {2.0f, -0.375f}};
	for (const Case& c : cases) {
		EXPECT_EQ(QXEase::ShapeWeighted(QXEase::EASE_OUT, 0.5f, c.weight), c.shape) << c.weight;
		EXPECT_EQ(QXEase::BlendWeighted(QXEase::EASE_OUT, 10.0f, 20.0f, 0.5f, c.weight), 10.0f + (c.shape * 10.0f)) << c.weight;
	}

	// FLAT has no jump of its own when weighted
	EXPECT_EQ(QXEase::BlendWeighted(QXEase::FLAT, 10.0f, 20.0f, 0.5f, 1.0f), 10.0f);
	EXPECT_EQ(QXEase::BlendWeighted(QXEase::FLAT, 10.0f, 20.0f, 1.0f, 1.0f), 20.0f);
	// Half of FLAT's 0 plus half of t = 0.5 is 0.25, a quarter of the way from 10 to 20.
	EXPECT_EQ(QXEase::BlendWeighted(QXEase::FLAT, 10.0f, 20.0f, 0.5f, 0.5f), 12.5f);
}
