#include "kivo-util/KIVOTaskThread.h"

#include "kivo-core/KIVOLuaClass.h"
#include "qx-vfs/QXVfsFileSystem.h"

#include <cstdlib>

namespace {

// Every task thread of the process.
struct LiveTaskThreads {
	std::mutex mutex;
	QXLeanList<KIVOTaskThread*> threads;
};

void StopEveryWorker() {
	KIVOTaskThread::StopWorkers(nullptr);
}

LiveTaskThreads& Live() {
	// Never destroyed. A script's os.exit leaves the workers running while
	// the statics go: the exit hook, registered once the file system exists,
	// runs before that is destroyed and stops them first.
	static LiveTaskThreads* live = [] {
		QXVfsFileSystem::Get();
		std::atexit(StopEveryWorker);
		return new LiveTaskThreads;
	}();
	return *live;
}

} // namespace

KIVOTaskThread::KIVOTaskThread() : mContext(KIVOGlobalsRegistry::Current()) {
	RTTIBase::SimpleRTTI<KIVOTaskQueue>(this);
	mLiveLink.Data(this);
	LiveTaskThreads& live = Live();
	std::lock_guard<std::mutex> hold(live.mutex);
	live.threads.PushBack(mLiveLink);
}

KIVOTaskThread::~KIVOTaskThread() {
	{
		LiveTaskThreads& live = Live();
		std::lock_guard<std::mutex> hold(live.mutex);
		live.threads.Remove(mLiveLink);
	}
	StopWorker();
	// a worker never started leaves its tasks here: run them now, so none
	// (an asynchronous save above all) is dropped unseen; once the run has
	// ended, loads are let go unrun
	if (mEnding) LetPendingGo(true);
	RunPendingTasks();
}

KIVOLuaClass* KIVOTaskThread::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOTaskThread>::Get();
}

void KIVOTaskThread::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOTaskThread>::Get()->FinishRegistration();
}

void KIVOTaskThread::EnqueueTask(KIVOTask& task) {
	KIVOTaskQueue::EnqueueTask(task);
	{
		std::lock_guard<std::mutex> hold(mWakeMutex);
		if (mStopping) return;
		mWork = true;
	}
	mWake.notify_one();
	mThread.Start(WorkerMain, this, 0);
}

void KIVOTaskThread::StopWorker() {
	{
		std::lock_guard<std::mutex> hold(mWakeMutex);
		mStopping = true;
	}
	mWake.notify_one();
	mThread.RequestStop();
	mThread.WaitDone();
}

template <typename Act>
void KIVOTaskThread::ForEachIn(const KIVOGlobals* context, Act act) {
	// held through the joins: no task thread goes meanwhile, and no worker
	// takes this lock
	LiveTaskThreads& live = Live();
	std::lock_guard<std::mutex> hold(live.mutex);
	for (QXLeanLink<KIVOTaskThread*>* link = live.threads.Head(); link; link = link->Next()) {
		KIVOTaskThread* thread = link->Data();
		if (!context || thread->mContext == context) act(*thread);
	}
}

void KIVOTaskThread::DropAtEnd(const KIVOGlobals* context) {
	ForEachIn(context, [](KIVOTaskThread& thread) {
		thread.mEnding = true;
		thread.LetPendingGo(true);
	});
}

void KIVOTaskThread::StopWorkers(const KIVOGlobals* context) {
	// every load given up first: one worker's join waits for no other's
	DropAtEnd(context);
	ForEachIn(context, [](KIVOTaskThread& thread) { thread.StopWorker(); });
}

void KIVOTaskThread::StopCurrentWorkers() {
	StopWorkers(KIVOGlobalsRegistry::Current());
}

void KIVOTaskThread::DropCurrentAtEnd() {
	DropAtEnd(KIVOGlobalsRegistry::Current());
}

void KIVOTaskThread::WorkerMain(void* parameter, KIVOThread*) {
	KIVOTaskThread* self = static_cast<KIVOTaskThread*>(parameter);
	for (;;) {
		self->RunPendingTasks();
		std::unique_lock<std::mutex> hold(self->mWakeMutex);
		self->mWake.wait(hold, [self] { return self->mWork || self->mStopping; });
		if (self->mWork) {
			self->mWork = false;
			continue;
		}
		// stopping with nothing new announced: one last pass takes whatever
		// raced in, then the worker ends
		hold.unlock();
		self->RunPendingTasks();
		return;
	}
}
