#ifndef KIVO_TASK_H
#define KIVO_TASK_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRef.h"
#include "kivo-util/KIVOLazyMutex.h"
#include "qx-util/containers/QXLeanList.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class KIVOTask;
class KIVOTaskQueue;

// Where finished tasks wait until their owner's thread delivers them.
class KIVOTaskSubscriber {
public:
	KIVOTaskSubscriber() = default;
	// Finished tasks still waiting are let go, never delivered.
	~KIVOTaskSubscriber();
	KIVOTaskSubscriber(const KIVOTaskSubscriber&) = delete;
	KIVOTaskSubscriber& operator=(const KIVOTaskSubscriber&) = delete;

	// Any thread.
	void AddFinished(KIVOTask& task);
	// The owner's thread: each finished task's completion, in finishing order.
	void DeliverTasks();
	// A task going away leaves the list.
	void Forget(KIVOTask& task);
	// The run ended with these tasks finished but never delivered: each
	// says what went wrong (a save that failed). How many failed.
	uint32_t ReportUndelivered();

private:
	KIVOLazyMutex mMutex;
	QXLeanList<KIVOTask*> mFinished;
};

// Background work: RunTask on the thread serving its queue, then
// FinishOnMainThread on the subscriber's thread. From submission until
// delivery the task keeps its own script object alive.
class KIVOTask : public virtual KIVOLuaObject {
public:
	KIVOTask();
	~KIVOTask() override;

	// Main thread. False, changing nothing, while the task is still in flight.
	bool Submit(KIVOTaskQueue& queue, const std::shared_ptr<KIVOTaskSubscriber>& subscriber);
	// From Submit until delivered, or let go undelivered.
	bool IsInFlight() const { return mInFlight.load(); }

	virtual void RunTask() = 0;
	virtual void FinishOnMainThread() {}
	// Whether the task may go unrun when the run ends: nobody is left to see
	// its result, so running it would only hold the end up.
	virtual bool IsDroppedAtEnd() const { return false; }
	// Main thread, once the run ended before the task was delivered: says
	// what its delivery would have (a failure); false when it failed.
	virtual bool ReportAtEnd() { return true; }
	// Any thread: the run ended while this task, one the end drops, ran;
	// RunTask may give up between two of its steps.
	bool IsAbandoned() const { return mAbandoned.load(std::memory_order_relaxed); }

	// Tasks come only from the engine's asynchronous calls: `new` is refused.
	void FillClassTable(KIVOLuaState& state) override;

protected:
	// The most derived destructor calls this first: a pending task leaves its
	// queue, a running one is waited for, a finished one leaves its
	// subscriber (the script runtime may close with tasks in flight).
	void Withdraw();

private:
	friend class KIVOTaskQueue;
	friend class KIVOTaskSubscriber;

	void LatchRetain();
	void LatchDrop();

	// the subscriber lives at least as long as a task on its way to it
	std::shared_ptr<KIVOTaskSubscriber> mSubscriber;
	// set while pending or running
	std::atomic<KIVOTaskQueue*> mQueue{nullptr};
	// not the latch: without a script runtime a task takes none
	std::atomic<bool> mInFlight{false};
	std::atomic<bool> mAbandoned{false};
	KIVOLuaStrongRef mLatch;
	QXLeanLink<KIVOTask*> mLink;
};

// Tasks waiting to run. A plain queue has nobody serving it; a task thread
// serves itself.
class KIVOTaskQueue : public virtual KIVOLuaObject {
public:
	KIVOTaskQueue();
	// Pending tasks are let go, never run.
	~KIVOTaskQueue() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOTaskQueue"; }
	static void RegisterLuaType();

	// Main thread: latches the task and appends it.
	virtual void EnqueueTask(KIVOTask& task);
	// Runs the pending tasks on the calling thread and hands each to its
	// subscriber; false when there was none.
	bool RunPendingTasks();
	bool HasPending();
	// Takes a pending task out, or waits until a running one is done.
	void Withdraw(KIVOTask& task);

protected:
	// Main thread: the pending tasks (every one, or only those the end
	// drops) leave unrun and undelivered; a running one the end drops is
	// abandoned.
	void LetPendingGo(bool droppedAtEndOnly);

private:
	KIVOTask* TakeNext();

	std::mutex mMutex;
	std::condition_variable mRunDone;
	KIVOTask* mRunning = nullptr;
	QXLeanList<KIVOTask*> mPending;
};

// The context's subscriber, delivered once per simulation update.
class KIVOMainThreadTaskSubscriber : public KIVOGlobalClass<KIVOMainThreadTaskSubscriber, RTTIBase> {
public:
	KIVOMainThreadTaskSubscriber();

	// The context's workers stop here, before the lower globals they use
	// (the log manager) go; the runtime, torn down last, joins them only
	// when it closes the state.
	void BeforeGlobalsDeleted() override;

	const std::shared_ptr<KIVOTaskSubscriber>& Subscriber() { return mSubscriber; }
	// The run ends: the current context's workers run what the end keeps
	// (the saves pending) and stop, and each task they finished that never
	// reaches its callback says what went wrong. How many failed. Main thread.
	static uint32_t FinishAtEnd();
	// The simulation update's delivery hook: nothing without a current one.
	static void DeliverCurrent();

private:
	// the context whose globals made it
	const KIVOGlobals* mContext;
	std::shared_ptr<KIVOTaskSubscriber> mSubscriber;
	// set while pending or running
	std::atomic<KIVOTaskQueue*> mQueue{nullptr};
};

#endif
