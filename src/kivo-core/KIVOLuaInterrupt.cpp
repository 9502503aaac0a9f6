#include "kivo-core/KIVOLuaInterrupt.h"

#include <lauxlib.h>
#include <lua.h>

#include <csignal>
#include <cstdlib>

namespace {

// read by signal handlers: plain stores of whole pointers
lua_State* volatile sInterruptMain = nullptr;
lua_State* volatile sInterruptRunning = nullptr;
void (*volatile sInterruptAct)() = nullptr;
volatile sig_atomic_t sInterruptReached = 0;
// a stop asked that no hook heard yet
volatile sig_atomic_t sInterruptPending = 0;
bool (*volatile sBeforeExit)() = nullptr;

const int kInterruptHookMask = LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT;

// As Lua's resume sees a thread: one that yielded, or is new with its function.
bool IsSuspended(lua_State* L, lua_State* thread) {
	if (thread == L) return false;
	if (lua_status(thread) == LUA_YIELD) return true;
	lua_Debug frame;
	return lua_status(thread) == 0 && lua_getstack(thread, 0, &frame) == 0 && lua_gettop(thread) > 0;
}

// Resumes the thread at index 1 with the values above it as Lua's resume
// does, while it is recorded as running: its results, or -1 with the error
// on top. Nothing here calls through Lua, which would count once more
// against its limit of nested C calls and halve how deep coroutines nest;
// and Lua's errors about the values' count are raised outside the
// recording's scope, which an error would jump past.
int ResumeRecorded(lua_State* L) {
	lua_State* thread = lua_tothread(L, 1);
	if (!IsSuspended(L, thread)) {
		// Lua's own resume (upvalue 1 of the replacements) says why not
		const int results = lua_tocfunction(L, lua_upvalueindex(1))(L);
		// false and the message
		lua_remove(L, -results);
		return -1;
	}
	const int argumentCount = lua_gettop(L) - 1;
	if (!lua_checkstack(thread, argumentCount)) luaL_error(L, "too many arguments to resume");
	lua_xmove(L, thread, argumentCount);
	// the resumed thread counts its nesting on from ours
	lua_setlevel(L, thread);
	int status = 0;
	{
		const KIVOLuaInterrupt::Running running(thread);
		status = lua_resume(thread, argumentCount);
	}
	if (status != 0 && status != LUA_YIELD) {
		lua_xmove(thread, L, 1);
		return -1;
	}
	const int resultCount = lua_gettop(thread);
	if (!lua_checkstack(L, resultCount + 1)) luaL_error(L, "too many results to resume");
	lua_xmove(thread, L, resultCount);
	return resultCount;
}

int Resume(lua_State* L) {
	luaL_argcheck(L, lua_tothread(L, 1), 1, "coroutine expected");
	const int resultCount = ResumeRecorded(L);
	if (resultCount < 0) {
		lua_pushboolean(L, 0);
		lua_insert(L, -2);
		return 2;
	}
	lua_pushboolean(L, 1);
	lua_insert(L, -(resultCount + 1));
	return resultCount + 1;
}

int ResumeWrapped(lua_State* L) {
	lua_pushvalue(L, lua_upvalueindex(2));
	lua_insert(L, 1);
	const int resultCount = ResumeRecorded(L);
	if (resultCount >= 0) return resultCount;
	// Lua's wrapper names the place it was called from
	if (lua_isstring(L, -1)) {
		luaL_where(L, 1);
		lua_insert(L, -2);
		lua_concat(L, 2);
	}
	return lua_error(L);
}

// Lua's own wrap (upvalue 2) makes the thread; its function resumes it here.
int Wrap(lua_State* L) {
	luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
	lua_settop(L, 1);
	// called directly, as resume is: a creation at the deepest level still fits
	lua_tocfunction(L, lua_upvalueindex(2))(L);
	// Lua's wrapper keeps its thread as its one upvalue
	lua_getupvalue(L, -1, 1);
	if (!lua_isthread(L, -1)) {
		lua_pop(L, 1);
		return 1;
	}
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_insert(L, -2);
	lua_pushcclosure(L, ResumeWrapped, 2);
	return 1;
}

// The standard library's table, pushed; false, with nothing pushed, when a
// host left it out.
bool PushLibrary(lua_State* state, const char* name) {
	lua_getglobal(state, name);
	if (lua_istable(state, -1)) return true;
	lua_pop(state, 1);
	return false;
}

// os[name] replaced by `wrapper`, which holds Lua's own as its upvalue 1
void WrapOsFunction(lua_State* state, const char* name, lua_CFunction wrapper) {
	if (!PushLibrary(state, "os")) return;
	lua_getfield(state, -1, name);
	if (!lua_tocfunction(state, -1)) {
		lua_pop(state, 2);
		return;
	}
	lua_pushcclosure(state, wrapper, 1);
	lua_setfield(state, -2, name);
	lua_pop(state, 1);
}

// the host's act, then Lua's own os.exit (upvalue 1)
int Exit(lua_State* L) {
	bool (*act)() = sBeforeExit;
	const bool succeeds = lua_isnoneornil(L, 1) || (lua_isnumber(L, 1) && lua_tointeger(L, 1) == EXIT_SUCCESS);
	if (act && !act() && succeeds) {
		lua_settop(L, 0);
		lua_pushinteger(L, EXIT_FAILURE);
	}
	return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

} // namespace

KIVOLuaInterrupt::Running::Running(lua_State* thread) : mThread(thread), mPrevious(sInterruptRunning) {
	sInterruptRunning = thread;
}

KIVOLuaInterrupt::Running::~Running() {
	sInterruptRunning = mPrevious;
	// a hook set while the thread ran but not fired stays off its next resume
	if (lua_gethook(mThread) == &KIVOLuaInterrupt::Stop) lua_sethook(mThread, nullptr, 0, 0);
}

KIVOLuaInterrupt::LuaCodeOnly::LuaCodeOnly(lua_State* thread) : mThread(thread) {
	if (lua_gethook(thread) != &KIVOLuaInterrupt::Stop) return;
	mMask = lua_gethookmask(thread);
	lua_sethook(thread, &KIVOLuaInterrupt::Stop, LUA_MASKCOUNT, 1);
}

KIVOLuaInterrupt::LuaCodeOnly::~LuaCodeOnly() {
	// a stop that fired in the scope took its hook away
	if (mMask && lua_gethook(mThread) == &KIVOLuaInterrupt::Stop) lua_sethook(mThread, &KIVOLuaInterrupt::Stop, mMask, 1);
}

void KIVOLuaInterrupt::SetMainState(lua_State* state) {
	sInterruptMain = state;
	sInterruptRunning = nullptr;
}

bool KIVOLuaInterrupt::HasMainState() {
	return sInterruptMain != nullptr;
}

void KIVOLuaInterrupt::Interrupt() {
	sInterruptReached = 0;
	if (lua_State* main = sInterruptMain) lua_sethook(main, &Stop, kInterruptHookMask, 1);
	if (lua_State* running = sInterruptRunning) lua_sethook(running, &Stop, kInterruptHookMask, 1);
	sInterruptPending = 1;
}

void KIVOLuaInterrupt::InterruptWith(void (*act)()) {
	sInterruptAct = act;
	Interrupt();
}

bool KIVOLuaInterrupt::Reached() {
	return sInterruptReached != 0;
}

bool KIVOLuaInterrupt::Pending() {
	return sInterruptPending != 0;
}

void KIVOLuaInterrupt::Clear() {
	sInterruptAct = nullptr;
	sInterruptPending = 0;
	lua_State* main = sInterruptMain;
	if (main && lua_gethook(main) == &Stop) lua_sethook(main, nullptr, 0, 0);
}

void KIVOLuaInterrupt::Stop(lua_State* state, lua_Debug*) {
	lua_sethook(state, nullptr, 0, 0);
	sInterruptReached = 1;
	sInterruptPending = 0;
	if (void (*act)() = sInterruptAct) {
		Clear();
		lua_State* running = sInterruptRunning;
		if (running && lua_gethook(running) == &Stop) lua_sethook(running, nullptr, 0, 0);
		act();
	}
	luaL_error(state, "interrupted!");
}

void KIVOLuaInterrupt::TrackCoroutines(lua_State* state) {
	if (!PushLibrary(state, "coroutine")) return;
	lua_getfield(state, -1, "resume");
	lua_getfield(state, -2, "wrap");
	// the replacements call Lua's own directly
	if (!lua_tocfunction(state, -2) || !lua_tocfunction(state, -1)) {
		lua_pop(state, 3);
		return;
	}
	lua_pushvalue(state, -2);
	lua_insert(state, -2);
	lua_pushcclosure(state, Wrap, 2);
	lua_setfield(state, -3, "wrap");
	lua_pushcclosure(state, Resume, 1);
	lua_setfield(state, -2, "resume");
	lua_pop(state, 1);
}

void KIVOLuaInterrupt::TrackExit(lua_State* state) {
	WrapOsFunction(state, "exit", Exit);
}

void KIVOLuaInterrupt::SetBeforeExit(bool (*act)()) {
	sBeforeExit = act;
}
