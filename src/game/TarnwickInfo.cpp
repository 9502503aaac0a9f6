#include "game/TarnwickInfo.h"

#include "kivo-core/KIVOLuaClass.h"

TarnwickInfo::TarnwickInfo() {
	SimpleRTTI<KIVOGlobalEventSource>(this);
}

KIVOLuaClass* TarnwickInfo::GetLuaClass() {
	return KIVOLuaSingletonClass<TarnwickInfo>::Get();
}

void TarnwickInfo::RegisterLuaType() {
	KIVOLuaSingletonClass<TarnwickInfo>::Get()->FinishRegistration();
}

void TarnwickInfo::SetInfoValue(lua_State* L) {
	KIVOScopedLuaState state(L);
	const int value = state.TopIndex();
	if (value < 2 || lua_type(state, value - 1) != LUA_TSTRING) return;
	KIVOLuaSingletonClass<TarnwickInfo>* typeClass = KIVOLuaSingletonClass<TarnwickInfo>::Get();
	if (!typeClass || !typeClass->FetchClassTable(state) || !lua_istable(state, -1)) return;
	// Raw: the host writes outside any protected call, where a script's
	// metamethod raising an error would end the process.
	state.Reserve(2);
	lua_pushvalue(state, value - 1);
	lua_pushvalue(state, value);
	lua_rawset(state, -3);
}
