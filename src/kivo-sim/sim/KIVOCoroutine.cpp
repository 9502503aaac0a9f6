#include "kivo-sim/sim/KIVOCoroutine.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaInterrupt.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-sim/actions/KIVOActionMgr.h"
#include "kivo-sim/sim/KIVOSim.h"

#include <cstring>

KIVOCoroutine::KIVOCoroutine() {
	SimpleRTTI<KIVOAction>(this);
}

KIVOCoroutine::~KIVOCoroutine() {
	ReleaseThread();
}

KIVOLuaClass* KIVOCoroutine::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOCoroutine>::Get();
}

void KIVOCoroutine::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOCoroutine>::Get()->FinishRegistration();
}

void KIVOCoroutine::FillClassTable(KIVOLuaState& state) {
	// the action's class constants are not repeated here
	const luaL_Reg functions[] = {
		{"blockOnAction", _blockOnAction},
		{"currentThread", _currentThread},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

void KIVOCoroutine::FillInterfaceTable(KIVOLuaState& state) {
	KIVOAction::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"run", _run},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);

	// every coroutine object also offers the library's create and resume
	const int interfaceTable = state.ToAbsoluteIndex(-1);
	KIVOScopedLuaState scoped(state);
	scoped.Reserve(2);
	lua_getglobal(scoped, "coroutine");
	if (!lua_istable(scoped, -1)) return;
	for (const char* name : {"create", "resume"}) {
		lua_getfield(scoped, -1, name);
		lua_setfield(scoped, interfaceTable, name);
	}
}

void KIVOCoroutine::ReleaseThread() {
	mThreadRef.Reset();
	mThread = nullptr;
}

void KIVOCoroutine::OnStopped() {
	// A thread stopped from its own body is still running: OnStep lets it go
	// once the resume has returned. Any other is let go before the listener
	// runs, which may give this coroutine a new body with run.
	if (!IsCurrent()) ReleaseThread();
	KIVOAction::OnStopped();
}

void KIVOCoroutine::OnStep(float step) {
	if (!mThread || !mThreadRef) return;
	// The thread lives in this object's ref table, so as long as the
	// userdata does: once that is collected the thread may be gone, and
	// the coroutine is done.
	if (mCollected) {
		mThreadRef.Reset();
		return;
	}
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime) return;

	lua_State* const thread = mThread;
	// Only a fresh thread or one suspended in a yield can be resumed. A
	// thread that has returned still holds its results, and resuming it
	// would call them; one that failed stays failed. Started again, such a
	// coroutine ends again.
	const int threadStatus = lua_status(thread);
	const bool resumable = mIsFirstResume ? threadStatus == 0 : threadStatus == LUA_YIELD;
	if (!resumable) {
		Stop();
		return;
	}

	// The body may run this coroutine again or stop it, and either lets go
	// of the thread while it runs: the main stack keeps it alive until the
	// resume returns. The thread pushes itself, with no lookup through the
	// ref table.
	KIVOScopedLuaState anchor = runtime->ScopedState();
	anchor.Reserve(1);
	KIVOLuaState(thread).Reserve(1);
	lua_pushthread(thread);
	lua_xmove(thread, anchor, 1);

	int argCount = 0;
	if (mIsFirstResume) {
		argCount = mArgCount;
		mArgCount = 0;
		mIsFirstResume = false;
	} else {
		KIVOSim* sim = KIVOSim::Find();
		KIVOLuaState threadState(thread);
		threadState.Reserve(2);
		threadState.Push(static_cast<double>(step));
		threadState.Push(sim ? sim->GetSimDuration() : 1.0 / KIVOSim::DEFAULT_STEPS_PER_SECOND);
		argCount = 2;
	}
	int result = 0;
	{
		const KIVOLuaInterrupt::Running running(thread);
		result = lua_resume(thread, argCount);
	}
	const bool failed = result != 0 && result != LUA_YIELD;

	if (mThread != thread) {
		// run from the body: the new thread waits for its first resume
		if (failed) ReportThreadError(thread);
		return;
	}
	if (!IsActive()) {
		ReleaseThread();
		return;
	}
	if (result == LUA_YIELD) return;
	if (failed) ReportThreadError(thread);
	Stop();
}

void KIVOCoroutine::ReportThreadError(lua_State* thread) {
	KIVOLuaState state(thread);
	state.Reserve(3);
	const char* message = lua_isstring(thread, -1) ? lua_tostring(thread, -1) : nullptr;
	KIVOLuaRuntime::PushTracebackHandler(state);
	state.Push(message);
	lua_pcall(thread, 1, 0, 0);
	state.Drop(1);
}

void KIVOCoroutine::SetDebugLabel(lua_State* L, int functionIndex) {
	lua_Debug info;
	lua_pushvalue(L, functionIndex);
	lua_getinfo(L, ">Snl", &info);
	const char* what = info.what ? info.what : "??";
	const char* source = info.source ? info.source : (strcmp(what, "C") == 0 ? "@?" : "@<string>");
	mDebugLabel = STLString();
	if (info.name) {
		mDebugLabel.append_format("%s:%s%s:%d", what, info.name, source, info.linedefined);
	} else {
		mDebugLabel.append_format("%s:%s:%d", what, source, info.linedefined);
	}
}

//----------------------------------------------------------------//
int KIVOCoroutine::_blockOnAction(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.MatchSignature(1, "U", true)) return 0;
	KIVOActionMgr* actionMgr = KIVOActionMgr::Find();
	KIVOAction* current = actionMgr ? actionMgr->GetCurrentAction() : nullptr;
	if (!current) return 0;

	KIVOAction* blocker = state.GetLuaObject<KIVOAction>(1, true);
	if (!blocker || !blocker->IsBusy()) return 0;

	// Only the coroutine being stepped waits, and only from its own thread:
	// anywhere else (a nested Lua coroutine, a listener, a callback) the
	// yield would suspend a thread nobody resumes, or fail as a Lua error
	// with the action left waiting.
	KIVOCoroutine* coroutine = current->AsType<KIVOCoroutine>();
	if (!coroutine || coroutine->mThread != L) return 0;

	coroutine->BlockOn(blocker);
	return lua_yield(L, 0);
}

int KIVOCoroutine::_currentThread(lua_State* L) {
	KIVOActionMgr* actionMgr = KIVOActionMgr::Find();
	KIVOAction* current = actionMgr ? actionMgr->GetCurrentAction() : nullptr;
	if (!current) return 0;
	KIVOLuaState(L).Push(static_cast<KIVOLuaObject*>(current));
	return 1;
}

int KIVOCoroutine::_run(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCoroutine* self = KIVOLogMgr::LuaSetup<KIVOCoroutine>(state, "UF");
	if (!self) return 0;
	KIVOActionMgr* actionMgr = KIVOActionMgr::Find();
	if (!actionMgr) return 0;

	if (actionMgr->GetThreadInfoEnabled()) self->SetDebugLabel(L, 2);

	const int argCount = state.TopIndex() - 2;
	state.Reserve(1);
	lua_State* thread = lua_newthread(L);
	self->mThreadRef.Capture(*self, state, -1);
	state.Drop(1);
	if (!self->mThreadRef) {
		self->mThread = nullptr;
		return 0;
	}
	self->mThread = thread;

	// the function and its arguments are the top of the calling stack
	KIVOLuaState(thread).Reserve(argCount + 1);
	lua_xmove(L, thread, argCount + 1);
	self->mArgCount = argCount;
	self->mIsFirstResume = true;

	self->Start();
	return 0;
}
