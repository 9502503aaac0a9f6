#ifndef SMALL_STACK_H
#define SMALL_STACK_H

#include <pthread.h>

#include <cstddef>
#include <functional>

// Runs the work on a thread with a stack of the given size (1 MB, the
// smallest main-thread stack the engine must run on) and waits for it: deep
// script-built structures must cost memory there, never stack. False when
// the thread could not be started.
inline bool RunOnSmallStack(const std::function<void()>& work, size_t stackBytes = size_t(1) << 20) {
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	pthread_attr_setstacksize(&attributes, stackBytes);
	pthread_t thread;
	void* (*entry)(void*) = [](void* argument) -> void* {
		(*static_cast<const std::function<void()>*>(argument))();
		return nullptr;
	};
	const bool started = pthread_create(&thread, &attributes, entry, const_cast<std::function<void()>*>(&work)) == 0;
	pthread_attr_destroy(&attributes);
	if (started) pthread_join(thread, nullptr);
	return started;
}

#endif
