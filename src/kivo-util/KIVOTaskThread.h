#ifndef KIVO_TASK_THREAD_H
#define KIVO_TASK_THREAD_H

#include "kivo-util/KIVOTask.h"
#include "kivo-util/KIVOThread.h"

#include <condition_variable>
#include <mutex>

// A task queue served by a worker thread of its own, started by the first
// task. The worker sleeps until a task comes. Destroying it runs every task
// still pending (each reaches its subscriber) and joins the worker.
class KIVOTaskThread : public KIVOTaskQueue {
public:
	KIVOTaskThread();
	~KIVOTaskThread() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOTaskThread"; }
	static void RegisterLuaType();

	void EnqueueTask(KIVOTask& task) override;
	void StopWorker();

private:
	static void WorkerMain(void* parameter, KIVOThread* thread);

	KIVOThread mThread;
	std::mutex mWakeMutex;
	std::condition_variable mWake;
	bool mWork = false;
	bool mStopping = false;
};

#endif
