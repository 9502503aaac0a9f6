/*
 * Runs a KIVOThread's entry on a native thread. mJoinable records that creation succeeded, and
 * Join clears it before waiting, so joining twice or after a failed start returns at once. The
 * KIVOThread must stay alive until its entry returns.
 */
#include "kivo-util/KIVOPosixThread.h"

#include "kivo-util/KIVOThread.h"
#include "qx-base/QXAssert.h"

void KIVOPosixThread::Start(KIVOThread* thread, size_t stackSize) {
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	// a size the platform refuses (below its minimum) leaves the default
	if (stackSize) pthread_attr_setstacksize(&attributes, stackSize);
	const int status = pthread_create(&mThread, &attributes, EntryPoint, thread);
	pthread_attr_destroy(&attributes);
	mJoinable = status == 0;
	if (!mJoinable) mThread = pthread_t {};
	QX_ASSERT(this->mThread);
}

void KIVOPosixThread::Join() {
	if (!mJoinable) return;
	mJoinable = false;
	pthread_join(mThread, nullptr);
}

void* KIVOPosixThread::EntryPoint(void* thread) {
	static_cast<KIVOThread*>(thread)->RunEntry();
	return nullptr;
}
