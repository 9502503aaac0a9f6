#ifndef PLATFORM_MAIN_QUEUE_H
#define PLATFORM_MAIN_QUEUE_H

#include <functional>

// The main thread's queue and run loop as the platform offers them: blocks
// dispatched to run later on the main thread, and the turn in which URL
// connections do their work and report to their delegates. The host runs it
// between frames; nothing runs it behind the host's back. Main thread only.
class PlatformMainQueue {
public:
	using Block = std::function<void()>;

	// Runs the block in a later turn, never inside the current call.
	static void Dispatch(Block block);

	// One turn: runs the blocks queued before it, does the network work that
	// is possible without waiting (or waits up to waitMilliseconds for
	// activity when nothing else is ready), then reports the connections'
	// events. A call from inside a turn does nothing.
	static void RunPending(int waitMilliseconds = 0);

	// Whether blocks are queued, loads are running or events wait.
	static bool HasPendingWork();
};

#endif
