#ifndef KIVO_LAZY_MUTEX_H
#define KIVO_LAZY_MUTEX_H

#include <atomic>
#include <pthread.h>

// A plain (non-recursive) mutex whose native object is made on first use.
// The first use can come from a worker and the main thread at once, so the
// creation is settled with a compare-and-swap: exactly one native mutex wins.
class KIVOLazyMutex {
public:
	KIVOLazyMutex();
	~KIVOLazyMutex();

	KIVOLazyMutex(const KIVOLazyMutex&) = delete;
	KIVOLazyMutex& operator=(const KIVOLazyMutex&) = delete;

	void Enter();
	void Leave();

	void EnsureCreated();
	void DestroyHandle();

	// The native mutex, or null before first use.
	pthread_mutex_t* GetHandle() const { return mMutex.load(); }

private:
	std::atomic<pthread_mutex_t*> mMutex;
};

#endif
