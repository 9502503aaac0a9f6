#ifndef QX_EASE_H
#define QX_EASE_H

#include <cstdint>

// The eleven ease curves that shape every animated progress. Curve numbers
// are the ease types scripts use. t is not clamped: values outside [0, 1]
// follow the polynomials.
class QXEase {
public:
	enum : uint32_t {
		EASE_IN = 0,
		EASE_OUT = 1,
		FLAT = 2,
		LINEAR = 3,
		SHARP_EASE_IN = 4,
		SHARP_EASE_OUT = 5,
		SHARP_SMOOTH = 6,
		SMOOTH = 7,
		SOFT_EASE_IN = 8,
		SOFT_EASE_OUT = 9,
		SOFT_SMOOTH = 10,
	};

	// The curve at t; 0 for an unknown curve number.
	static float Shape(uint32_t curve, float t);
	// Weight 1 is the curve, 0 the straight line; other weights blend or extrapolate.
	static float ShapeWeighted(uint32_t curve, float t, float weight);
	// FLAT jumps from a to b at t = 1; every other curve moves by its shape.
	static float Blend(uint32_t curve, float a, float b, float t);
	// Blend with the curve's shape at t already known (several blends sharing one t).
	// Inline: a driver's step makes two for every link.
	static float BlendShaped(uint32_t curve, float a, float b, float t, float shape) {
		if (curve == FLAT) return (t < 1.0f) ? a : b;
		return a + ((b - a) * shape);
	}
	// No jump for FLAT here: its weighted shape applies like any other.
	static float BlendWeighted(uint32_t curve, float a, float b, float t, float weight);
};

#endif
