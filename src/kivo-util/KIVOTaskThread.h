#ifndef KIVO_TASK_THREAD_H
#define KIVO_TASK_THREAD_H

#include "kivo-util/KIVOTask.h"
#include "kivo-util/KIVOThread.h"
#include "qx-util/containers/QXLeanList.h"

#include <condition_variable>
#include <mutex>

// A task queue served by a worker thread of its own, started by the first
// task. The worker sleeps until a task comes. Destroying it runs every task
// still pending (each reaches its subscriber) and joins the worker; once the
// run ends, only those the end does not drop (saves, not loads).
class KIVOTaskThread : public KIVOTaskQueue {
public:
	KIVOTaskThread();
	~KIVOTaskThread() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOTaskThread"; }
	static void RegisterLuaType();

	void EnqueueTask(KIVOTask& task) override;
	void StopWorker();
	// The run ends: stops and joins the workers of the task threads made in
	// the context (every one when null) before what they use goes (the
	// context's globals, or at exit the process's file system), or before a
	// signal ends the process. Pending tasks the end drops leave unrun; the
	// others are run first. Later tasks wait for the task thread's
	// destruction, which runs them alike. Main thread.
	static void StopWorkers(const KIVOGlobals* context);
	// The same for the current context, from the last try a signal makes.
	static void StopCurrentWorkers();
	// The run ends: what the end drops goes now, before anything waits for
	// a worker, in the current context. A running load gives up at its
	// next read; the loads pending leave unrun. Main thread.
	static void DropCurrentAtEnd();

private:
	// the task threads made in the context (every one when null), under the list's lock
	template <typename Act>
	static void ForEachIn(const KIVOGlobals* context, Act act);
	static void DropAtEnd(const KIVOGlobals* context);
	static void WorkerMain(void* parameter, KIVOThread* thread);

	// the context current when it was made
	const KIVOGlobals* mContext;
	QXLeanLink<KIVOTaskThread*> mLiveLink;
	KIVOThread mThread;
	std::mutex mWakeMutex;
	std::condition_variable mWake;
	bool mWork = false;
	bool mStopping = false;
	// main thread only: set once the run ends
	bool mEnding = false;
};

#endif
