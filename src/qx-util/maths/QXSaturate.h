#ifndef QX_SATURATE_H
#define QX_SATURATE_H

#include <cmath>
#include <limits>
#include <type_traits>

// Script numbers are doubles. The engine was written for a CPU whose float to
// integer conversion saturates; in C++ an out-of-range conversion is undefined,
// so every script number that becomes an integer goes through here.
// NaN becomes 0; values beyond the type's range clamp to its limits; the rest
// truncate toward zero as a plain cast would.
template <typename INTEGER>
INTEGER QXSaturate(double value) {
	static_assert(std::is_integral<INTEGER>::value, "QXSaturate converts to integer types");
	using Limits = std::numeric_limits<INTEGER>;
	if (std::isnan(value)) return 0;
	// the limits as doubles: max may round up (2^63 for int64), so compare with >=
	const double low = static_cast<double>(Limits::min());
	const double high = static_cast<double>(Limits::max());
	if (value <= low) return Limits::min();
	if (value >= high) return Limits::max();
	return static_cast<INTEGER>(value);
}

#endif
