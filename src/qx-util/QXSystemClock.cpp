/*
 * Gives the time in seconds from the monotonic clock, or a fixed test time while one is set.
 * GetSeconds looks at the flag first, so SetTestTime and ClearTestTime switch the source for its
 * callers.
 */
#include "qx-util/QXSystemClock.h"

#include <atomic>
#include <cstdint>
#include <ctime>

namespace {

struct Timebase {
	uint32_t numerator;
	uint32_t denominator;
};

// The host tick count is CLOCK_MONOTONIC in nanoseconds, so the timebase is 1/1.
const Timebase& HostTimebase() {
	static const Timebase timebase = { 1, 1 };
	return timebase;
}

uint64_t HostTicks() {
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

std::atomic<bool> sTestTimeSet { false };
std::atomic<double> sTestTime { 0.0 };

} // namespace

double QXSystemClock::GetSeconds() {
	if (sTestTimeSet.load()) return sTestTime.load();

	const Timebase& timebase = HostTimebase();
	if (timebase.denominator == 0) return 0.0;
	const double ticks = static_cast<double>(HostTicks());
	// Nanoseconds to seconds: 2500000000 ticks at 1/1 give 2.5.
	return ((ticks * timebase.numerator) / timebase.denominator) * 1e-9;
}

void QXSystemClock::SetTestTime(double seconds) {
	// The value goes in before the flag, so a thread that sees the flag set does not read an
	// earlier time.
	sTestTime.store(seconds);
	sTestTimeSet.store(true);
}

void QXSystemClock::ClearTestTime() {
	sTestTimeSet.store(false);
}
