#ifndef MAIN_QUEUE_TURNS_H
#define MAIN_QUEUE_TURNS_H

#include "platform/url/PlatformMainQueue.h"

#include <chrono>
#include <functional>

// Runs main-queue turns, as a host does between frames, until done() holds
// or nothing is pending any more. False when done() still fails then, or
// after 20 s of turns (a load that should end never hangs a test).
inline bool RunMainQueueUntil(const std::function<bool()>& done) {
	const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while (!done()) {
		if (!PlatformMainQueue::HasPendingWork() || std::chrono::steady_clock::now() > giveUp) return false;
		PlatformMainQueue::RunPending(20);
	}
	return true;
}

// Runs turns until nothing is pending.
inline void RunMainQueueDry() {
	RunMainQueueUntil([] { return false; });
}

#endif
