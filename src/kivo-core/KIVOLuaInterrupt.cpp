#include "kivo-core/KIVOLuaInterrupt.h"

#include <lauxlib.h>
#include <lua.h>

namespace {

// read by signal handlers: plain stores of whole pointers
lua_State* volatile sInterruptMain = nullptr;
lua_State* volatile sInterruptRunning = nullptr;

const int kInterruptHookMask = LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT;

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

void KIVOLuaInterrupt::Clear() {
	lua_State* main = sInterruptMain;
	if (main && lua_gethook(main) == &Stop) lua_sethook(main, nullptr, 0, 0);
}

void KIVOLuaInterrupt::Stop(lua_State* state, lua_Debug*) {
	lua_sethook(state, nullptr, 0, 0);
	luaL_error(state, "interrupted!");
}
