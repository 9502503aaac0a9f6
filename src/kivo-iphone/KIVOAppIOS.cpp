#include "kivo-iphone/KIVOAppIOS.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"

KIVOLuaClass* KIVOAppIOS::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOAppIOS>::Get();
}

void KIVOAppIOS::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOAppIOS>::Get()->FinishRegistration();
}

void KIVOAppIOS::FillClassTable(KIVOLuaState& state) {
	const struct {
		const char* name;
		uint32_t value;
	} constants[] = {
		{"APP_OPENED_FROM_URL", APP_OPENED_FROM_URL},
		{"SESSION_START", SESSION_START},
		{"SESSION_END", SESSION_END},
		{"DOMAIN_DOCUMENTS", DOMAIN_DOCUMENTS},
		{"DOMAIN_APP_SUPPORT", DOMAIN_APP_SUPPORT},
		{"DOMAIN_CACHES", DOMAIN_CACHES},
		{"INTERFACE_ORIENTATION_PORTRAIT", INTERFACE_ORIENTATION_PORTRAIT},
		{"INTERFACE_ORIENTATION_PORTRAIT_UPSIDE_DOWN", INTERFACE_ORIENTATION_PORTRAIT_UPSIDE_DOWN},
		{"INTERFACE_ORIENTATION_LANDSCAPE_LEFT", INTERFACE_ORIENTATION_LANDSCAPE_LEFT},
		{"INTERFACE_ORIENTATION_LANDSCAPE_RIGHT", INTERFACE_ORIENTATION_LANDSCAPE_RIGHT},
	};
	for (const auto& constant : constants) state.SetField(-1, constant.name, constant.value);

	const luaL_Reg functions[] = {
		{"setListener", _setListener},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

bool KIVOAppIOS::CallListener(uint32_t eventID, lua_State* L, int argumentCount) {
	KIVOLuaState state(L);
	if (eventID >= TOTAL_EVENTS) {
		lua_pop(L, argumentCount);
		return false;
	}
	if (!mListeners[eventID].PushValue(state) || lua_isnil(L, -1)) {
		lua_pop(L, argumentCount + 1);
		return false;
	}
	lua_insert(L, -argumentCount - 1);
	state.ProtectedCall(argumentCount, 0);
	return true;
}

int KIVOAppIOS::_setListener(lua_State* L) {
	KIVOLuaState state(L);
	if (!KIVOLogMgr::CheckLuaSignature(state, "N")) return 0;
	KIVOAppIOS* app = Find();
	const uint32_t eventID = state.ReadValue<uint32_t>(1, TOTAL_EVENTS);
	if (!app || eventID >= TOTAL_EVENTS) return 0;
	if (lua_isnoneornil(L, 2)) {
		app->mListeners[eventID].Reset();
	} else {
		app->mListeners[eventID].Capture(state, 2);
	}
	return 0;
}
