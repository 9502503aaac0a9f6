#include "../sim/SimTestContext.h"

#include <gtest/gtest.h>

// The names scripts use for the curves, in number order, with the singleton's
// own name; nothing else lives in the class table but getClassName.
TEST(EaseType, ScriptsReadTheCurveNumbersByName) {
	SimTestContext context;
	EXPECT_EQ(context.RunCaptured(
				  "local names = { 'EASE_IN', 'EASE_OUT', 'FLAT', 'LINEAR', 'SHARP_EASE_IN', 'SHARP_EASE_OUT',\n"
				  "  'SHARP_SMOOTH', 'SMOOTH', 'SOFT_EASE_IN', 'SOFT_EASE_OUT', 'SOFT_SMOOTH' }\n"
				  "local values = {}\n"
				  "for i, name in ipairs(names) do values[i] = tostring(KIVOEaseType[name]) end\n"
				  "print(table.concat(values, ' '))\n"
				  "print(KIVOEaseType.getClassName(), KIVOEaseType.new, KIVOEaseType.setListener)\n"),
		"0 1 2 3 4 5 6 7 8 9 10\n"
		"KIVOEaseType\tnil\tnil\n");
}
