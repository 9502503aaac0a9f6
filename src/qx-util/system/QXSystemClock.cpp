/*
 * Turns the monotonic clock's nanoseconds into seconds, unless a pinned test time takes its place.
 */
#include "qx-util/system/QXSystemClock.h"

#include <atomic>
#include <cstdint>
#include <ctime>

namespace {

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
	return static_cast<double>(HostTicks()) * 1e-9;
}

void QXSystemClock::SetTestTime(double seconds) {
	// The value goes in before the flag: a reader that sees this flag finds this value or a later
	// one.
	sTestTime.store(seconds);
	sTestTimeSet.store(true);
}

void QXSystemClock::ClearTestTime() {
	sTestTimeSet.store(false);
}
