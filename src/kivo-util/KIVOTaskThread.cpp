#include "kivo-util/KIVOTaskThread.h"

#include "kivo-core/KIVOLuaClass.h"

KIVOTaskThread::KIVOTaskThread() {
	RTTIBase::SimpleRTTI<KIVOTaskQueue>(this);
}

KIVOTaskThread::~KIVOTaskThread() {
	StopWorker();
	// a worker never started leaves its tasks here: run them now, so none
	// (an asynchronous save above all) is dropped unseen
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
