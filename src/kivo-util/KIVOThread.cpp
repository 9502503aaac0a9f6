#include "kivo-util/KIVOThread.h"

#include "kivo-util/KIVOPosixThread.h"
#include "qx-base/QXAssert.h"

#include <sched.h>

KIVOThread::~KIVOThread() {
	delete mImpl;
}

void KIVOThread::Start(Entry entry, void* parameter, size_t stackSize) {
	if (IsActive()) return;
	// running before the native thread exists, so the entry function's first
	// look already finds it active
	mRunState.SetState(KIVOThreadRunState::RUNNING);
	mEntry = entry;
	mParameter = parameter;
	QX_ASSERT(!this->mImpl);
	mImpl = new KIVOPosixThread();
	mImpl->Start(this, stackSize);
}

void KIVOThread::WaitDone() {
	if (mImpl) mImpl->Join();
}

void KIVOThread::YieldSlice() {
	sched_yield();
}
