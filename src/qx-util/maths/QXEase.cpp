#include "qx-util/maths/QXEase.h"

namespace {

// Powers by repeated multiplication, in single precision, so that values
// match what animations have always produced.
float Power(float base, int exponent) {
	float result = base;
	for (int i = 1; i < exponent; ++i) result *= base;
	return result;
}

// Slow start (t^n).
float EaseOut(float t, int exponent) { return Power(t, exponent); }

// Fast start: 1 - (t - 1)^n.
float EaseIn(float t, int exponent) { return 1.0f - Power(t - 1.0f, exponent); }

// Slow at both ends, through 0.5 at t = 0.5.
float Smooth(float t, int exponent) {
	if (t < 0.5f) return Power(2.0f * t, exponent) * 0.5f;
	return (2.0f - Power((2.0f * t) - 2.0f, exponent)) * 0.5f;
}

} // namespace

float QXEase::Shape(uint32_t curve, float t) {
	switch (curve) {
		case EASE_IN: return EaseIn(t, 4);
		case EASE_OUT: return EaseOut(t, 4);
		case FLAT: return (t < 1.0f) ? 0.0f : 1.0f;
		case LINEAR: return t;
		// the sharp ease-in takes the 8th power while its siblings take the 6th
		case SHARP_EASE_IN: return EaseIn(t, 8);
		case SHARP_EASE_OUT: return EaseOut(t, 6);
		case SHARP_SMOOTH: return Smooth(t, 6);
		case SMOOTH: return Smooth(t, 4);
		case SOFT_EASE_IN: return EaseIn(t, 2);
		case SOFT_EASE_OUT: return EaseOut(t, 2);
		case SOFT_SMOOTH: return Smooth(t, 2);
		default: return 0.0f;
	}
}

float QXEase::ShapeWeighted(uint32_t curve, float t, float weight) {
	float linear = Shape(LINEAR, t);
	return Blend(LINEAR, linear, Shape(curve, t), weight);
}

float QXEase::Blend(uint32_t curve, float a, float b, float t) {
	return BlendShaped(curve, a, b, t, (curve == FLAT) ? 0.0f : Shape(curve, t));
}

float QXEase::BlendWeighted(uint32_t curve, float a, float b, float t, float weight) {
	return a + (ShapeWeighted(curve, t, weight) * (b - a));
}
