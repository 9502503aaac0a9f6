#ifndef QX_FLOAT_H
#define QX_FLOAT_H

#include "qx-util/maths/QXSaturate.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Single-precision helpers shared by every numeric subsystem.
class QXFloat {
public:
	static float Abs(float x) { return (x < 0.0f) ? -x : x; }

	// A NaN value passes through unchanged: both comparisons are false.
	static float Clamp(float value, float lo, float hi) {
		if (value < lo) return lo;
		if (value > hi) return hi;
		return value;
	}

	static float Max(float a, float b) { return (a > b) ? a : b; }
	static float Floor(float x) { return floorf(x); }
	static bool IsClose(float a, float b, float epsilon) { return Abs(b - a) <= epsilon; }

	static bool ToBoolean(float x) { return x != 0.0f; }
	static float FromBoolean(bool value) { return value ? 1.0f : 0.0f; }

	// Truncation toward zero; out-of-range values and NaN saturate as they did
	// on the original hardware instead of being undefined.
	static int32_t ToInt(float x) { return QXSaturate<int32_t>(x); }
	static uint32_t ToIndex(float x) { return QXSaturate<uint32_t>(x); }

	// A u32 whose unsigned order is the float order (-0 sorts before +0),
	// so radix sorts can order by depth or distance.
	static uint32_t FloatToIntKey(float x) {
		uint32_t bits;
		memcpy(&bits, &x, sizeof(bits));
		return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
	}

	// rand() rounded to float and scaled by 2^31: 0 to 1 inclusive, as the
	// largest results of rand() round up to exactly 2^31.
	// The top 24 bits of the draw fit a float exactly: the largest draws,
	// converted whole, would round up to 2^31 and give 1.
	static float Rand() { return static_cast<float>(rand() >> 7) / 16777216.0f; }
	static float Rand(float x) { return x * Rand(); }
	static float Rand(float a, float b) {
		if (a == b) return a;
		return a + (Rand() * (b - a));
	}
};

#endif
