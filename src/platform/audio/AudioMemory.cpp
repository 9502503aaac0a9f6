/*
 * Keeps a running byte total and its highest value in two atomics, without a lock.
 */
#include "platform/audio/AudioMemory.h"

#include <atomic>

namespace {

std::atomic<size_t> sCurrent { 0 };
std::atomic<size_t> sPeak { 0 };

} // namespace

void AudioMemory::Add(size_t bytes) {
	const size_t now = sCurrent.fetch_add(bytes) + bytes;
	size_t peak = sPeak.load();
	// A failed exchange reloads peak, so the loop ends once another thread has stored a higher
	// one.
	while (now > peak && !sPeak.compare_exchange_weak(peak, now)) {
	}
}

void AudioMemory::Remove(size_t bytes) {
	sCurrent.fetch_sub(bytes);
}

size_t AudioMemory::Current() {
	return sCurrent.load();
}

size_t AudioMemory::Peak() {
	return sPeak.load();
}
