/*
 * Carries a task from submission to its result on the main thread. Submit marks it in flight and
 * queues it; RunPendingTasks runs it outside the lock and hands it to its subscriber, whose
 * DeliverTasks later finishes it. One link per task serves every list it passes through, so it can
 * be in only one at a time. A latch, captured on enqueueing, holds the task's script object until
 * delivery or LetPendingGo drops it. Where both locks are needed, the queue's is taken before the
 * subscriber's.
 */
#include "kivo-util/KIVOTask.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-util/KIVOTaskThread.h"

namespace {
// Holds a lazy mutex for one list operation.
class ScopedEnter {
public:
	explicit ScopedEnter(KIVOLazyMutex& mutex) : mMutex(mutex) { mMutex.Enter(); }
	~ScopedEnter() { mMutex.Leave(); }
	ScopedEnter(const ScopedEnter&) = delete;
	ScopedEnter& operator=(const ScopedEnter&) = delete;

private:
	KIVOLazyMutex& mMutex;
};

} // namespace

KIVOTaskSubscriber::~KIVOTaskSubscriber() {
	ScopedEnter hold(mMutex);
	mFinished.Clear();
}

void KIVOTaskSubscriber::AddFinished(KIVOTask& task) {
	ScopedEnter hold(mMutex);
	mFinished.PushBack(task.mLink);
}

void KIVOTaskSubscriber::Forget(KIVOTask& task) {
	ScopedEnter hold(mMutex);
	mFinished.Remove(task.mLink);
}

// Counts the tasks whose ReportAtEnd returns false: three finished tasks with one such give 1. The
// tasks stay in the list. ReportAtEnd runs under the non-recursive mutex, so it must not destroy a
// task of this subscriber, because Forget would wait for the same mutex.
uint32_t KIVOTaskSubscriber::ReportUndelivered() {
	ScopedEnter hold(mMutex);
	uint32_t failed = 0;
	for (QXLeanLink<KIVOTask*>* link = mFinished.Head(); link; link = link->Next()) {
		if (!link->Data()->ReportAtEnd()) ++failed;
	}
	return failed;
}

void KIVOTaskSubscriber::DeliverTasks() {
	// only what had finished when delivery began: a callback that starts a
	// task that finishes at once is delivered next time
	uint32_t count;
	{
		ScopedEnter hold(mMutex);
		count = mFinished.Count();
	}
	for (; count > 0; --count) {
		KIVOTask* task;
		{
			ScopedEnter hold(mMutex);
			QXLeanLink<KIVOTask*>* link = mFinished.Head();
			// A callback may have destroyed a finished task, which takes it off the list, so the
			// list can run out before the count does.
			if (!link) break;
			mFinished.Remove(*link);
			task = link->Data();
		}
		// The task stays in flight during its callback, so a Submit from there returns false. The
		// latch is dropped before the flag, which leaves it empty for the next LatchRetain.
		task->FinishOnMainThread();
		task->LatchDrop();
		task->mInFlight = false;
	}
}

KIVOTask::KIVOTask() {
	RTTIBase::SimpleRTTI<KIVOLuaObject>(this);
	mLink.Data(this);
}

void KIVOTask::FillClassTable(KIVOLuaState& state) {
	KIVOLuaSetRejectNew(state);
}

KIVOTask::~KIVOTask() {
	// Members of a derived class are already gone here, so one whose task may still be running has
	// to withdraw in its own destructor.
	Withdraw();
}

void KIVOTask::Withdraw() {
	// The queue comes first: leaving it waits for a running task, which may land in the finished
	// list meanwhile, and Forget then takes it off there.
	if (KIVOTaskQueue* queue = mQueue.load()) queue->Withdraw(*this);
	if (mSubscriber) mSubscriber->Forget(*this);
}

bool KIVOTask::Submit(KIVOTaskQueue& queue, const std::shared_ptr<KIVOTaskSubscriber>& subscriber) {
	// Test and set are one step, so of two submissions at once only one goes on. The fields below
	// are set before enqueueing, since a worker may take the task immediately.
	if (mInFlight.exchange(true)) return false;
	mSubscriber = subscriber;
	mAbandoned = false;
	mQueue = &queue;
	queue.EnqueueTask(*this);
	return true;
}

void KIVOTask::LatchRetain() {
	QX_ASSERT(!this->mLatch);
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	// Without an open runtime the task is queued with no latch. The main Lua state is used here,
	// so tasks have to be submitted from the thread that runs scripts.
	if (!runtime || !runtime->IsOpen()) return;
	KIVOLuaState& state = runtime->MainState();
	if (PushToLua(state)) mLatch.Capture(state, -1);
	lua_pop(state, 1);
}

void KIVOTask::LatchDrop() {
	mLatch.Reset();
}

KIVOTaskQueue::KIVOTaskQueue() {
	RTTIBase::SimpleRTTI<KIVOLuaObject>(this);
}

KIVOTaskQueue::~KIVOTaskQueue() {
	LetPendingGo(false);
}

// Drops all waiting tasks, or with true only those that say they are dropped at the end. A running
// task is not removed, at most marked abandoned.
void KIVOTaskQueue::LetPendingGo(bool droppedAtEndOnly) {
	QXLeanList<KIVOTask*> letGo;
	{
		std::lock_guard<std::mutex> hold(mMutex);
		// nobody waits for its result any more, while the tasks behind it wait for it
		if (droppedAtEndOnly && mRunning && mRunning->IsDroppedAtEnd()) mRunning->mAbandoned = true;
		QXLeanLink<KIVOTask*>* link = mPending.Head();
		while (link) {
			// Read before the move, because PushBack rewires this link into the other list.
			QXLeanLink<KIVOTask*>* next = link->Next();
			KIVOTask* task = link->Data();
			if (!droppedAtEndOnly || task->IsDroppedAtEnd()) {
				task->mQueue = nullptr;
				task->mInFlight = false;
				mPending.Remove(*link);
				letGo.PushBack(*link);
			}
			link = next;
		}
	}
	// their latches go too, outside the lock: a latch kept would hold each
	// task's script object, and its buffer and callback, for the whole run
	while (QXLeanLink<KIVOTask*>* link = letGo.Head()) {
		letGo.Remove(*link);
		link->Data()->LatchDrop();
	}
}

KIVOLuaClass* KIVOTaskQueue::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOTaskQueue>::Get();
}

void KIVOTaskQueue::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOTaskQueue>::Get()->FinishRegistration();
}

void KIVOTaskQueue::EnqueueTask(KIVOTask& task) {
	task.LatchRetain();
	std::lock_guard<std::mutex> hold(mMutex);
	mPending.PushBack(task.mLink);
}

KIVOTask* KIVOTaskQueue::TakeNext() {
	std::lock_guard<std::mutex> hold(mMutex);
	QXLeanLink<KIVOTask*>* link = mPending.Head();
	if (!link) return nullptr;
	mPending.Remove(*link);
	// Set under the same lock as the removal, so Withdraw finds a task either waiting or running,
	// not in between.
	mRunning = link->Data();
	return mRunning;
}

bool KIVOTaskQueue::RunPendingTasks() {
	bool ran = false;
	while (KIVOTask* task = TakeNext()) {
		task->RunTask();
		// keeps the subscriber alive through the hand-over
		std::shared_ptr<KIVOTaskSubscriber> subscriber = task->mSubscriber;
		{
			// Clearing mRunning and adding to the finished list happen under one lock. Otherwise
			// Withdraw could return between them, and a task already destroyed would be put in the
			// list.
			std::lock_guard<std::mutex> hold(mMutex);
			task->mQueue = nullptr;
			mRunning = nullptr;
			if (subscriber) {
				subscriber->AddFinished(*task);
			} else {
				task->mInFlight = false; // nobody to deliver it to
			}
		}
		mRunDone.notify_all();
		ran = true;
	}
	return ran;
}

bool KIVOTaskQueue::HasPending() {
	std::lock_guard<std::mutex> hold(mMutex);
	return mPending.Head() != nullptr;
}

void KIVOTaskQueue::Withdraw(KIVOTask& task) {
	std::unique_lock<std::mutex> hold(mMutex);
	// Must not be called from the task's own RunTask, as the wait would then never end.
	mRunDone.wait(hold, [this, &task] { return mRunning != &task; });
	mPending.Remove(task.mLink);
	task.mQueue = nullptr;
}

KIVOMainThreadTaskSubscriber::KIVOMainThreadTaskSubscriber()
	: mContext(KIVOGlobalsRegistry::Current()), mSubscriber(std::make_shared<KIVOTaskSubscriber>()) {
}

void KIVOMainThreadTaskSubscriber::BeforeGlobalsDeleted() {
	// Workers are stopped before the report, because it sees only tasks that have reached the
	// finished list.
	KIVOTaskThread::StopWorkers(mContext);
	mSubscriber->ReportUndelivered();
}

uint32_t KIVOMainThreadTaskSubscriber::FinishAtEnd() {
	KIVOTaskThread::StopCurrentWorkers();
	KIVOMainThreadTaskSubscriber* global = Find();
	return global ? global->mSubscriber->ReportUndelivered() : 0;
}

void KIVOMainThreadTaskSubscriber::DeliverCurrent() {
	KIVOMainThreadTaskSubscriber* global = Find();
	if (global) global->mSubscriber->DeliverTasks();
}
