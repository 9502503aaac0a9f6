#ifndef QX_ANGLE_MATH_H
#define QX_ANGLE_MATH_H

#include <cmath>

// The sine and cosine every matrix builder and rotation goes through, so that
// all transforms round the same way. Angles in radians.
class QXAngleMath {
public:
	static constexpr float kRadiansPerDegree = 0.017453292f;

	// Above pi the angle is folded back by the float pi; the comparison is
	// against the double pi, so the float pi itself is folded too.
	static float Sine(float a) {
		if (static_cast<double>(a) < 3.141592653589793) return sinf(a);
		return -sinf(a - 3.1415927f);
	}

	static float Cosine(float a) { return Sine(a + 1.5707964f); }
	static float Cotangent(float a) { return 1.0f / tanf(a); }
	static float SquareRoot(float x) { return sqrtf(x); }
};

#endif
