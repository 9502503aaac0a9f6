#ifndef KIVO_THREAD_H
#define KIVO_THREAD_H

#include "kivo-util/KIVOThreadRunState.h"

#include <cstddef>

class KIVOPosixThread;

// A worker thread started once with an entry function and stopped
// cooperatively: the owner requests the stop, the entry function sees that
// the thread is no longer active and returns, and the owner waits for it.
// Destroying the object neither stops nor joins: the owner does both first.
class KIVOThread {
public:
	using Entry = void (*)(void* parameter, KIVOThread* thread);

	KIVOThread() = default;
	~KIVOThread();
	KIVOThread(const KIVOThread&) = delete;
	KIVOThread& operator=(const KIVOThread&) = delete;

	// Does nothing while the thread runs; a thread object starts at most once.
	void Start(Entry entry, void* parameter, size_t stackSize);
	void RequestStop() { mRunState.SetState(KIVOThreadRunState::STOP_REQUESTED); }
	// Returns once the entry function has returned; at once when never started.
	void WaitDone();
	bool IsActive() { return mRunState.IsActive(); }
	int32_t GetState() { return mRunState.GetState(); }

	// Gives up the rest of the calling thread's time slice.
	static void YieldSlice();

	// Runs the entry function; called on the new thread.
	void RunEntry() { mEntry(mParameter, this); }

private:
	KIVOThreadRunState mRunState;
	Entry mEntry = nullptr;
	void* mParameter = nullptr;
	KIVOPosixThread* mImpl = nullptr;
};

#endif
