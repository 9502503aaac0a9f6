/*
 * Both accessors copy the state under the lock, so neither returns holding it.
 */
#include "kivo-util/KIVOThreadRunState.h"

int32_t KIVOThreadRunState::GetState() {
	mMutex.Enter();
	const int32_t state = mState;
	mMutex.Leave();
	return state;
}

void KIVOThreadRunState::SetState(int32_t state) {
	mMutex.Enter();
	mState = state;
	mMutex.Leave();
}
