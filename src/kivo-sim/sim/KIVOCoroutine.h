#ifndef KIVO_COROUTINE_H
#define KIVO_COROUTINE_H

#include "kivo-core/KIVOLuaRef.h"
#include "kivo-sim/actions/KIVOAction.h"
#include "qx-util/streams/STLString.h"

// A script function run as an action: the function runs in a Lua thread of
// its own, resumed once per step by the action tree. The body yields to wait
// for the next step, or waits on another action with blockOnAction.
class KIVOCoroutine : public KIVOAction {
public:
	KIVOCoroutine();
	~KIVOCoroutine() override;

	void OnStopped() override;
	void OnStep(float step) override;
	STLString GetDebugLabel() const override { return mDebugLabel; }
	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOCoroutine"; }
	// without a thread there is nothing left to run
	bool IsDone() override { return !mThreadRef; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

private:
	void ReleaseThread();
	// Hands a failed thread's error to the traceback handler, on the thread
	// itself so the trace is the thread's own.
	static void ReportThreadError(lua_State* thread);
	void SetDebugLabel(lua_State* L, int functionIndex);

	static int _blockOnAction(lua_State* L);
	static int _currentThread(lua_State* L);
	static int _run(lua_State* L);

	// the thread lives in our ref table; mThread is the same thread, for resuming
	KIVOLuaMemberRef mThreadRef;
	lua_State* mThread = nullptr;
	int mArgCount = 0;
	STLString mDebugLabel;
	bool mIsFirstResume = true;
};

#endif
