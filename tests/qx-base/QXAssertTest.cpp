/*
 * Checks that a false QX_ASSERT ends the process, naming condition and function.
 */
#include "qx-base/QXAssert.h"

#include <gtest/gtest.h>

TEST(Assert, FailureStopsWithConditionText) {
	EXPECT_DEATH(QX_ASSERT(1 + 1 == 3), "Assertion failed: \\(1 \\+ 1 == 3\\), function .*TestBody");
}
