/*
 * Creates the native mutex on demand and publishes it through one atomic pointer, which locking,
 * unlocking and teardown share. DestroyHandle swaps the pointer to null before freeing, so a later
 * Enter makes a new mutex. It must not run while a thread holds or waits for the old one.
 */
#include "kivo-util/KIVOLazyMutex.h"

#include <cstring>

KIVOLazyMutex::KIVOLazyMutex() : mMutex(nullptr) {}

KIVOLazyMutex::~KIVOLazyMutex() {
	DestroyHandle();
}

void KIVOLazyMutex::EnsureCreated() {
	if (mMutex.load()) return;

	pthread_mutex_t* created = new pthread_mutex_t;
	memset(created, 0, sizeof(pthread_mutex_t));
	pthread_mutex_init(created, nullptr);

	pthread_mutex_t* expected = nullptr;
	if (!mMutex.compare_exchange_strong(expected, created)) {
		// another thread made its mutex first; use that one
		pthread_mutex_destroy(created);
		delete created;
	}
}

void KIVOLazyMutex::DestroyHandle() {
	pthread_mutex_t* mutex = mMutex.exchange(nullptr);
	if (!mutex) return;
	pthread_mutex_destroy(mutex);
	delete mutex;
}

void KIVOLazyMutex::Enter() {
	EnsureCreated();
	pthread_mutex_lock(mMutex.load());
}

void KIVOLazyMutex::Leave() {
	EnsureCreated();
	pthread_mutex_unlock(mMutex.load());
}
