#include "kivo-util/KIVOMath.h"

#include <gtest/gtest.h>

// The largest generator output must stay below 1, so ranges stay half-open.
TEST(KIVOMath, UnitConversionStaysBelowOne) {
	EXPECT_EQ(KIVOMath::U32ToUnit(0), 0.0);
	EXPECT_LT(KIVOMath::U32ToUnit(0xFFFFFFFFu), 1.0);
	EXPECT_EQ(KIVOMath::U32ToUnit(0xFFFFFFFFu), 1.0 - 1.0 / 4294967296.0);
}
