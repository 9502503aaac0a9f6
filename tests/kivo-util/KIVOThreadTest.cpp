/*
 * Runs a polling worker on a real thread to check starting, stopping, waiting and stack size. The
 * worker fills a record on the test's stack, which the test reads only after WaitDone.
 */
#include "kivo-util/KIVOThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>

namespace {

struct Worker {
	// Atomic so that a wrongly started second thread would still be counted reliably; the plain
	// fields rely on the wait for ordering.
	std::atomic<int> entries { 0 };
	void* parameter = nullptr;
	size_t stackSize = 0;
};

// Polls the run state as worker loops do, noting what it was started with.
void PollUntilStopped(void* parameter, KIVOThread* thread) {
	Worker* worker = static_cast<Worker*>(parameter);
	// Counted before the loop, so a stop requested before the thread gets here still leaves one
	// entry.
	++worker->entries;
	worker->parameter = parameter;
	pthread_attr_t attributes;
	pthread_getattr_np(pthread_self(), &attributes);
	pthread_attr_getstacksize(&attributes, &worker->stackSize);
	pthread_attr_destroy(&attributes);
	while (thread->IsActive()) KIVOThread::YieldSlice();
}

} // namespace

TEST(Thread, RunsUntilAskedToStopAndIsWaitedFor) {
	KIVOThread thread;
	Worker worker;
	EXPECT_EQ(thread.GetState(), KIVOThreadRunState::NOT_STARTED);
	// Waiting before any start must return at once.
	thread.WaitDone();

	thread.Start(PollUntilStopped, &worker, 0);
	EXPECT_EQ(thread.GetState(), KIVOThreadRunState::RUNNING);
	// A start while running is ignored, hence the single entry expected below.
	thread.Start(PollUntilStopped, &worker, 0);
	thread.RequestStop();
	thread.WaitDone();
	thread.WaitDone();

	EXPECT_EQ(thread.GetState(), KIVOThreadRunState::STOP_REQUESTED);
	EXPECT_EQ(worker.entries, 1);
	EXPECT_EQ(worker.parameter, &worker);
	EXPECT_GT(worker.stackSize, 0u);
}

TEST(Thread, TakesTheStackSizeAsked) {
	// 8454144 bytes, just above the usual 8 MiB Linux default, so a default stack would fail.
	const size_t asked = 8 * 1024 * 1024 + 64 * 1024;
	KIVOThread thread;
	Worker worker;
	thread.Start(PollUntilStopped, &worker, asked);
	thread.RequestStop();
	thread.WaitDone();
	EXPECT_GE(worker.stackSize, asked);
}

TEST(ThreadDeathTest, StartsAtMostOnceInItsLife) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	KIVOThread thread;
	Worker worker;
	thread.Start(PollUntilStopped, &worker, 0);
	thread.RequestStop();
	thread.WaitDone();
	// Even after the wait, a second start must assert.
	EXPECT_DEATH(thread.Start(PollUntilStopped, &worker, 0), "Assertion failed: \\(!this->mImpl\\), function Start");
}
