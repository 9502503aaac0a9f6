#ifndef KIVO_THREAD_RUN_STATE_H
#define KIVO_THREAD_RUN_STATE_H

#include "kivo-util/KIVOLazyMutex.h"

#include <cstdint>

// A thread's run state, written by its owner and polled by the thread
// itself, both under the state's own mutex.
class KIVOThreadRunState {
public:
	enum : int32_t {
		NOT_STARTED = 0,
		RUNNING = 1,
		STOP_REQUESTED = 3,
	};

	int32_t GetState();
	void SetState(int32_t state);
	bool IsActive() { return GetState() == RUNNING; }

private:
	KIVOLazyMutex mMutex;
	int32_t mState = NOT_STARTED;
};

#endif
