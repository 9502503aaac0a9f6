/*
 * Checks the conversion of doubles to integers, which clamps to the target's range, drops the
 * fraction and turns NaN into 0, and the clock, whose time a test can pin.
 */
#include "qx-util/maths/QXSaturate.h"
#include "qx-util/system/QXSystemClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(Saturate, ConvertsScriptNumbersWithoutUndefinedBehaviour) {
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const double inf = std::numeric_limits<double>::infinity();

	EXPECT_EQ(QXSaturate<int32_t>(nan), 0);
	EXPECT_EQ(QXSaturate<int32_t>(inf), INT32_MAX);
	EXPECT_EQ(QXSaturate<int32_t>(-inf), INT32_MIN);
	EXPECT_EQ(QXSaturate<int32_t>(3e9), INT32_MAX);
	EXPECT_EQ(QXSaturate<int32_t>(-3e9), INT32_MIN);
	EXPECT_EQ(QXSaturate<int32_t>(-2.7), -2);
	// Lies above INT32_MAX but below 2^31, so dropping the fraction already gives the limit.
	EXPECT_EQ(QXSaturate<int32_t>(2147483647.9), INT32_MAX);

	EXPECT_EQ(QXSaturate<uint32_t>(-1.0), 0u);
	EXPECT_EQ(QXSaturate<uint32_t>(nan), 0u);
	EXPECT_EQ(QXSaturate<uint32_t>(4294967296.0), UINT32_MAX);
	EXPECT_EQ(QXSaturate<uint32_t>(7.9), 7u);

	// 2^63 is about 9.2e18 and 2^64 about 1.8e19, so these values lie outside the 64-bit ranges.
	EXPECT_EQ(QXSaturate<int64_t>(1e19), INT64_MAX);
	EXPECT_EQ(QXSaturate<int64_t>(-1e19), INT64_MIN);
	EXPECT_EQ(QXSaturate<uint64_t>(1e20), UINT64_MAX);
	EXPECT_EQ(QXSaturate<uint8_t>(300.0), 255);
	EXPECT_EQ(QXSaturate<int16_t>(-40000.0), INT16_MIN);
}

TEST(SystemClock, NeverDecreases) {
	double last = QXSystemClock::GetSeconds();
	for (int i = 0; i < 1000; ++i) {
		const double now = QXSystemClock::GetSeconds();
		// Two quick reads may return the same time, so equality has to pass.
		EXPECT_GE(now, last);
		last = now;
	}
	EXPECT_GT(last, 0.0);
}

TEST(SystemClock, TestSeamPinsTheTime) {
	QXSystemClock::SetTestTime(12.5);
	EXPECT_EQ(QXSystemClock::GetSeconds(), 12.5);
	EXPECT_EQ(QXSystemClock::GetSeconds(), 12.5);
	QXSystemClock::SetTestTime(12.75);
	EXPECT_EQ(QXSystemClock::GetSeconds(), 12.75);
	// The pinned time is static state; left set, it would freeze the clock for later tests in this
	// process.
	QXSystemClock::ClearTestTime();
	EXPECT_NE(QXSystemClock::GetSeconds(), 12.75);
}
