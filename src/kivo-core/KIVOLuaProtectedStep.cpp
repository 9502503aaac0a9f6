/*
 * Runs a native step under lua_pcall and holds the outcome until the caller has destroyed its own
 * values. The constructor leaves the runner on the stack, RunThunk calls it with the thunk's
 * address and the argument copies, and Return hands over the results or raises the error again.
 */
#include "kivo-core/KIVOLuaProtectedStep.h"

#include "kivo-core/KIVOLuaState.h"
#include "qx-base/QXAssert.h"

namespace {

// Registry key of the function every step runs in.
char sRunKey;

} // namespace

void KIVOLuaProtectedStep::Prepare(lua_State* L) {
	KIVOLuaState(L).Reserve(2);
	lua_pushlightuserdata(L, &sRunKey);
	lua_pushcfunction(L, _run);
	lua_rawset(L, LUA_REGISTRYINDEX);
}

KIVOLuaProtectedStep::KIVOLuaProtectedStep(lua_State* L, int arguments) : mState(L), mBase(lua_gettop(L)), mArguments(arguments) {
	// all the room the run needs, had now: growing the stack can raise
	KIVOLuaState(L).Reserve(arguments + 2);
	lua_pushlightuserdata(L, &sRunKey);
	lua_rawget(L, LUA_REGISTRYINDEX);
	if (lua_isfunction(L, -1)) return;
	lua_pop(L, 1);
	Prepare(L);
	lua_pushlightuserdata(L, &sRunKey);
	lua_rawget(L, LUA_REGISTRYINDEX);
}

void KIVOLuaProtectedStep::RunThunk(Thunk& thunk) {
	QX_ASSERT(!this->mRan);
	mRan = true;
	lua_pushlightuserdata(mState, &thunk);
	for (int i = 1; i <= mArguments; ++i) lua_pushvalue(mState, i);
	mStatus = lua_pcall(mState, mArguments + 1, LUA_MULTRET, 0);
}

int KIVOLuaProtectedStep::Return() {
	if (!mRan) {
		lua_settop(mState, mBase);
		return 0;
	}
	if (mStatus != 0) return lua_error(mState);
	// The call consumed the runner at mBase + 1, so results start there: base 2 and top 5 give 3.
	return lua_gettop(mState) - mBase;
}

int KIVOLuaProtectedStep::_run(lua_State* L) {
	const Thunk* thunk = static_cast<const Thunk*>(lua_touserdata(L, 1));
	// Moves the copied arguments down to index 1.
	lua_remove(L, 1);
	return thunk->call(thunk->step);
}
