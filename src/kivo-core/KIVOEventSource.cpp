/*
 * Keeps script listeners in a Lua table keyed by event id. The base class looks up and stores
 * entries, while the subclasses supply the table: one holds it by a member reference tied to the
 * instance, the other by a strong reference. Storing creates the table when there is none;
 * fetching never does, and reports no listener instead.
 */
#include "kivo-core/KIVOEventSource.h"

#include "kivo-core/KIVOLogMgr.h"

KIVOEventSource::KIVOEventSource() {
	SimpleRTTI<KIVOLuaObject>(this);
}

bool KIVOEventSource::FetchListener(uint32_t eventID, KIVOLuaState& state) {
	if (!FetchListenerTable(state)) return false;
	if (state.PushFieldOfType(-1, static_cast<int>(eventID), LUA_TFUNCTION)) {
		// The function takes the table's slot, so the stack grows by exactly one value.
		lua_replace(state, -2);
		return true;
	}
	state.Drop(1);
	return false;
}

bool KIVOEventSource::FetchListenerAndSelf(uint32_t eventID, KIVOLuaState& state) {
	if (!FetchListener(eventID, state)) return false;
	PushToLua(state);
	return true;
}

void KIVOEventSource::StoreListener(lua_State* L, int index) {
	KIVOLuaState state(L);
	// A relative index such as -2 would name another slot once the listener table is pushed.
	index = state.ToAbsoluteIndex(index);
	// nil and NaN cannot be table keys: storing under them would raise a Lua
	// error at the script instead of quietly doing nothing
	if (lua_isnil(L, index)) return;
	if (lua_type(L, index) == LUA_TNUMBER) {
		const lua_Number key = lua_tonumber(L, index);
		if (key != key) return;
	}
	EnsureListenerTable(state);
	if (FetchListenerTable(state)) {
		state.Reserve(2);
		lua_pushvalue(L, index);
		lua_pushvalue(L, index + 1);
		// Pops the key and the value, which leaves only the table for the Drop below.
		lua_settable(L, -3);
		state.Drop(1);
	}
}

KIVOInstanceEventSource::KIVOInstanceEventSource() {
	SimpleRTTI<KIVOEventSource>(this);
}

void KIVOInstanceEventSource::EnsureListenerTable(KIVOLuaState& state) {
	// An existing table is kept, since a new one would lose the listeners already stored.
	if (mListenerTable) return;
	state.Reserve(1);
	lua_newtable(state);
	mListenerTable.Capture(*this, state, -1);
	state.Drop(1);
}

bool KIVOInstanceEventSource::FetchListenerTable(KIVOLuaState& state) {
	const int top = state.TopIndex();
	if (mListenerTable.PushValue(state)) return true;
	// Restoring the height keeps the promise that a failed fetch leaves nothing on the stack.
	state.RestoreTop(top);
	return false;
}

void KIVOInstanceEventSource::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"getListener", _getListener},
		{"setListener", _setListener},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOInstanceEventSource::_getListener(lua_State* L) {
	KIVOLuaState state(L);
	KIVOInstanceEventSource* self = KIVOLogMgr::LuaSetup<KIVOInstanceEventSource>(state, "UN");
	if (!self) return 0;
	const uint32_t eventID = state.ReadValue<uint32_t>(2, 0);
	if (!self->FetchListener(eventID, state)) state.Push();
	return 1;
}

int KIVOInstanceEventSource::_setListener(lua_State* L) {
	KIVOLuaState state(L);
	KIVOInstanceEventSource* self = KIVOLogMgr::LuaSetup<KIVOInstanceEventSource>(state, "UN");
	if (!self) return 0;
	// Pads a missing listener with nil, so setListener(id) alone removes the entry, and cuts off
	// extra arguments.
	lua_settop(L, 3);
	self->StoreListener(L, 2);
	return 0;
}

KIVOGlobalEventSource::KIVOGlobalEventSource() {
	SimpleRTTI<KIVOEventSource>(this);
}

void KIVOGlobalEventSource::EnsureListenerTable(KIVOLuaState& state) {
	if (mListenerTable) return;
	state.Reserve(1);
	lua_newtable(state);
	// The reference is taken before the Drop, which removes the table's only stack slot.
	mListenerTable.Capture(state, -1);
	state.Drop(1);
}

bool KIVOGlobalEventSource::FetchListenerTable(KIVOLuaState& state) {
	const int top = state.TopIndex();
	if (mListenerTable.PushValue(state)) return true;
	state.RestoreTop(top);
	return false;
}
