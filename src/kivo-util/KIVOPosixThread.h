#ifndef KIVO_POSIX_THREAD_H
#define KIVO_POSIX_THREAD_H

#include <cstddef>
#include <pthread.h>

class KIVOThread;

// The native thread behind a KIVOThread.
class KIVOPosixThread {
public:
	KIVOPosixThread() = default;
	KIVOPosixThread(const KIVOPosixThread&) = delete;
	KIVOPosixThread& operator=(const KIVOPosixThread&) = delete;

	// A stack size of 0 keeps the platform's default.
	void Start(KIVOThread* thread, size_t stackSize);
	// Waits until the thread's entry function has returned; at most once.
	void Join();

	static void* EntryPoint(void* thread);

private:
	pthread_t mThread {};
	bool mJoinable = false;
};

#endif
