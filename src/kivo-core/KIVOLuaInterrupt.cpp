#include "kivo-core/KIVOLuaInterrupt.h"

#include <lauxlib.h>
#include <lua.h>

#include <utility>

namespace {

// read by signal handlers: plain stores of whole pointers
lua_State* volatile sInterruptMain = nullptr;
lua_State* volatile sInterruptRunning = nullptr;
void (*volatile sInterruptAct)() = nullptr;

const int kInterruptHookMask = LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT;

// Calls upvalue 1, Lua's own function, with the arguments while `thread`
// runs: its results, or its status with the error on top. Protected, so the
// scope ends before an error goes on to the caller.
int CallRunning(lua_State* L, lua_State* thread) {
	const int argumentCount = lua_gettop(L);
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_insert(L, 1);
	const KIVOLuaInterrupt::Running running(thread);
	return lua_pcall(L, argumentCount, LUA_MULTRET, 0);
}

int Resume(lua_State* L) {
	lua_State* thread = lua_tothread(L, 1);
	luaL_argcheck(L, thread, 1, "coroutine expected");
	if (CallRunning(L, thread) != 0) lua_error(L);
	return lua_gettop(L);
}

int ResumeWrapped(lua_State* L) {
	if (CallRunning(L, lua_tothread(L, lua_upvalueindex(2))) != 0) {
		// Lua's wrapper names the place it was called from, which is now ours
		if (lua_isstring(L, -1)) {
			luaL_where(L, 1);
			lua_insert(L, -2);
			lua_concat(L, 2);
		}
		lua_error(L);
	}
	return lua_gettop(L);
}

int Wrap(lua_State* L) {
	luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
	lua_settop(L, 1);
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_insert(L, 1);
	lua_call(L, 1, 1);
	// Lua's wrapper keeps its thread as its one upvalue
	lua_getupvalue(L, -1, 1);
	if (!lua_isthread(L, -1)) {
		lua_pop(L, 1);
		return 1;
	}
	lua_pushcclosure(L, ResumeWrapped, 2);
	return 1;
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

void KIVOLuaInterrupt::SetMainState(lua_State* state) {
	sInterruptMain = state;
	sInterruptRunning = nullptr;
}

void KIVOLuaInterrupt::Interrupt() {
	if (lua_State* main = sInterruptMain) lua_sethook(main, &Stop, kInterruptHookMask, 1);
	if (lua_State* running = sInterruptRunning) lua_sethook(running, &Stop, kInterruptHookMask, 1);
}

void KIVOLuaInterrupt::InterruptWith(void (*act)()) {
	sInterruptAct = act;
	Interrupt();
}

void KIVOLuaInterrupt::Clear() {
	sInterruptAct = nullptr;
	lua_State* main = sInterruptMain;
	if (main && lua_gethook(main) == &Stop) lua_sethook(main, nullptr, 0, 0);
}

void KIVOLuaInterrupt::Stop(lua_State* state, lua_Debug*) {
	lua_sethook(state, nullptr, 0, 0);
	if (void (*act)() = sInterruptAct) {
		Clear();
		lua_State* running = sInterruptRunning;
		if (running && lua_gethook(running) == &Stop) lua_sethook(running, nullptr, 0, 0);
		act();
	}
	luaL_error(state, "interrupted!");
}

void KIVOLuaInterrupt::TrackCoroutines(lua_State* state) {
	lua_getglobal(state, "coroutine");
	if (!lua_istable(state, -1)) {
		lua_pop(state, 1);
		return;
	}
	for (const auto& replaced : {std::make_pair("resume", Resume), std::make_pair("wrap", Wrap)}) {
		lua_getfield(state, -1, replaced.first);
		lua_pushcclosure(state, replaced.second, 1);
		lua_setfield(state, -2, replaced.first);
	}
	lua_pop(state, 1);
}
