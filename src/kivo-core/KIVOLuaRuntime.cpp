#include "kivo-core/KIVOLuaRuntime.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaFileLib.h"
#include "qx-util/QXAssert.h"
#include "qx-util/QXLogOut.h"
#include "qx-vfs/qx_functions.h"

KIVOLuaRuntime::KIVOLuaRuntime() = default;

KIVOLuaRuntime::~KIVOLuaRuntime() = default;

KIVOLuaRuntime* KIVOLuaRuntime::Find() {
	KIVOGlobals* globals = KIVOGlobalsRegistry::Current();
	if (!globals || !globals->IsValid<KIVOLuaRuntime>()) return nullptr;
	return globals->GetGlobal<KIVOLuaRuntime>();
}

KIVOLuaClass* KIVOLuaRuntime::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOLuaRuntime>::Get();
}

void KIVOLuaRuntime::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOLuaRuntime>::Get()->FinishRegistration();
}

void KIVOLuaRuntime::FillClassTable(KIVOLuaState& state) {
	const luaL_Reg functions[] = {
		{"debugCall", _debugCall},
		{"reportGC", _reportGC},
		{"traceback", _traceback},
		{nullptr, nullptr},
	};
	state.Reserve(3);
	luaL_register(state, nullptr, functions);
}

KIVOScopedLuaState KIVOLuaRuntime::OpenState() {
	CloseState();
	lua_State* L = lua_newstate(TrackingAlloc, nullptr);
	QX_ASSERT(L);
	mMainState = KIVOLuaState(L);
	lua_atpanic(L, PanicHandler);
	mStrongRefTable.OpenStrong(mMainState);
	mWeakRefTable.OpenWeak(mMainState);
	return KIVOScopedLuaState(mMainState);
}

void KIVOLuaRuntime::CloseState() {
	if (!mMainState) return;
	lua_close(mMainState);
	mMainState = KIVOLuaState();
	mStrongRefTable.Close();
	mWeakRefTable.Close();
}

void KIVOLuaRuntime::LoadStandardLibs() {
	luaL_openlibs(mMainState);
	// scripts reach files through the virtual file system, archives included
	KIVOLuaFileLib::Install(mMainState);
}

void KIVOLuaRuntime::PushTracebackHandler(KIVOLuaState& state) {
	state.Push(TracebackHandler);
}

void KIVOLuaRuntime::TrackLiveObjects(bool track) {
	mTrackLiveObjects = track;
	if (!track) mLiveObjects.clear();
}

void KIVOLuaRuntime::RememberObject(KIVOLuaObject* object) {
	++mObjectCount;
	if (mTrackLiveObjects) mLiveObjects.insert(object);
}

void KIVOLuaRuntime::RecordCreationTrace(KIVOLuaObject* object) {
	if (!object || !mTrackCreationTraces) return;
	mCreationTraces[object] = mMainState.FormatStackTrace(1);
}

void KIVOLuaRuntime::ForgetCreationTrace(KIVOLuaObject* object) {
	if (object) mCreationTraces.erase(object);
}

void KIVOLuaRuntime::ForgetObject(KIVOLuaObject* object) {
	--mObjectCount;
	if (mTrackLiveObjects) mLiveObjects.erase(object);
}

const STLString* KIVOLuaRuntime::FindCreationTrace(KIVOLuaObject* object) const {
	auto found = mCreationTraces.find(object);
	return found == mCreationTraces.end() ? nullptr : &found->second;
}

void KIVOLuaRuntime::CollectUntilStable() {
	uint32_t heapBytes;
	uint32_t objectCount;
	do {
		heapBytes = mLuaHeapBytes;
		objectCount = mObjectCount;
		lua_gc(mMainState, LUA_GCCOLLECT, 0);
	} while (heapBytes != mLuaHeapBytes || objectCount != mObjectCount);
}

void* KIVOLuaRuntime::TrackingAlloc(void*, void* block, size_t oldSize, size_t newSize) {
	// Lua does not say whose state this is: the books are the current context's
	KIVOLuaRuntime* runtime = Find();
	if (!runtime) {
		if (newSize == 0) {
			qx_free(block);
			return nullptr;
		}
		return qx_realloc(block, newSize);
	}
	if (newSize == 0) {
		runtime->mLuaHeapBytes -= static_cast<uint32_t>(oldSize);
		qx_free(block);
		return nullptr;
	}
	if (runtime->mAllocLogEnabled) {
		QXLogOut::Print("Lua alloc: %d\n", static_cast<int>(newSize));
	}
	runtime->mLuaHeapBytes = runtime->mLuaHeapBytes - static_cast<uint32_t>(oldSize) + static_cast<uint32_t>(newSize);
	return qx_realloc(block, newSize);
}

int KIVOLuaRuntime::PanicHandler(lua_State* L) {
	KIVOLuaState(L).WriteStackTrace(nullptr, 1);
	const char* message = lua_tostring(L, -1);
	qx_fprintf(qx_stderr, "PANIC: unprotected error in call to Lua API (%s)\n", message ? message : "?");
	return 0;
}

int KIVOLuaRuntime::TracebackHandler(lua_State* L) {
	KIVOLuaState state(L);
	const char* message = nullptr;
	if (lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER) {
		message = lua_tostring(L, 1);
	}
	KIVOLuaRuntime* runtime = Find();
	if (!runtime || !runtime->mTracebackRef) {
		if (message) QXLogOut::Print("%s\n", message);
		state.WriteStackTrace(nullptr, 0);
		return 0;
	}
	state.Reserve(3);
	runtime->mTracebackRef.PushValue(state);
	const int handler = state.TopIndex();
	lua_pushvalue(L, handler);
	lua_pushvalue(L, 1);
	if (lua_pcall(L, 1, 0, handler) != 0) {
		QXLogOut::Print("error in user supplied traceback func\n");
		QXLogOut::Print("falling back on default error handler:\n");
		if (message) QXLogOut::Print("%s\n", message);
		state.WriteStackTrace(nullptr, 0);
	}
	return 0;
}

int KIVOLuaRuntime::_debugCall(lua_State* L) {
	KIVOLuaState state(L);
	if (state.TopIndex() == 0) return 0;
	state.PushCopy(state.TopIndex());
	state.ProtectedCall(0, 0);
	return 0;
}

int KIVOLuaRuntime::_reportGC(lua_State* L) {
	KIVOLuaState state(L);
	const bool report = state.TopIndex() > 0 && state.ReadValue<bool>(state.TopIndex(), false);
	KIVOLuaRuntime* runtime = Find();
	if (runtime) runtime->mReportGC = report;
	return 0;
}

int KIVOLuaRuntime::_traceback(lua_State* L) {
	return TracebackHandler(L);
}
