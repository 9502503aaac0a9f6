#include "kivo-util/KIVODataIOTask.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-util/KIVODataBuffer.h"
#include "qx-util/files/QXFileTools.h"

#include <cerrno>

KIVODataIOTask::KIVODataIOTask() {
	RTTIBase::SimpleRTTI<KIVOTask>(this);
}

KIVODataIOTask::~KIVODataIOTask() {
	// the worker may still be on this task's buffer and name
	Withdraw();
	mData.Set(*this, nullptr);
}

KIVOLuaClass* KIVODataIOTask::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVODataIOTask>::Get();
}

void KIVODataIOTask::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVODataIOTask>::Get()->FinishRegistration();
}

void KIVODataIOTask::Init(const char* fileName, KIVODataBuffer& buffer, uint32_t action) {
	mFileName = QXFileTools::GetAbsoluteFilePath(fileName);
	mResult = false;
	mSaveError = -1;
	mData.Set(*this, &buffer);
	mAction = action;
}

void KIVODataIOTask::SetCallback(KIVOLuaState& state, int index) {
	if (lua_isnil(state, index)) {
		mCallback.Reset();
		return;
	}
	mCallback.Capture(*this, state, index);
}

void KIVODataIOTask::SetInflateOnLoad(bool inflate, bool onWorker, int windowBits) {
	mInflate = inflate;
	mInflateOnWorker = onWorker;
	mWindowBits = windowBits;
}

void KIVODataIOTask::RunTask() {
	if (!mData) return;
	if (mAction == LOAD_ACTION) {
		mResult = mData->LoadFromFile(mFileName.c_str(), [this] { return IsAbandoned(); });
		// only bytes that were loaded are inflated; an inflation that fails
		// (the bytes then kept as loaded) fails the load, as it does `load`
		if (mResult && mInflate && mInflateOnWorker && !IsAbandoned()) mResult = mData->InflateBytes(mWindowBits);
	} else if (mAction == SAVE_ACTION) {
		mResult = mData->SaveToFile(mFileName.c_str());
		mSaveError = mResult ? -1 : errno;
	}
}

void KIVODataIOTask::FinishOnMainThread() {
	if (mAction == LOAD_ACTION && mResult && mInflate && !mInflateOnWorker) {
		mResult = mData->InflateBytes(mWindowBits);
	}
	ReportSaveFailure();
	if (!mCallback) return;
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime || !runtime->IsOpen()) return;
	KIVOScopedLuaState state = runtime->ScopedState();
	if (!mCallback.PushValue(state)) return;
	// the buffer, or nil in its place (PushToLua leaves nil when it cannot
	// push it): the callback under it stays where it is
	if (mData) {
		mData->PushToLua(state);
	} else {
		state.Push();
	}
	state.Push(mResult);
	state.ProtectedCall(2, 0);
}

bool KIVODataIOTask::ReportAtEnd() {
	return ReportSaveFailure();
}

bool KIVODataIOTask::ReportSaveFailure() {
	// the worker only keeps why a save failed: the log is the main thread's
	if (mSaveError < 0) return true;
	KIVOLogSaveFailure("KIVODataBuffer", mFileName.c_str(), mSaveError);
	mSaveError = -1;
	return false;
}
