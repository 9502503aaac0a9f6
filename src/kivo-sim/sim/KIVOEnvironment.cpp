/*
 * Publishes host and script values as fields of a Lua class table and tells a listener about each
 * write. Typed host writes and the script function setValue both end in SetValue(lua_State*),
 * which expects the key and value on top of the stack, stores them, then raises
 * EVENT_VALUE_CHANGED. The class table also holds the constants and functions registered here, so
 * values share one namespace with them.
 */
#include "kivo-sim/sim/KIVOEnvironment.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaProtectedStep.h"
#include "qx-util/system/QXNetAdapter.h"
#include "qx-util/system/QXUuidGen.h"

KIVOEnvironment::KIVOEnvironment() {
	SimpleRTTI<KIVOGlobalEventSource>(this);
}

KIVOLuaClass* KIVOEnvironment::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOEnvironment>::Get();
}

void KIVOEnvironment::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOEnvironment>::Get()->FinishRegistration();
}

void KIVOEnvironment::AfterSimSetup() {
	KIVOEnvironment* environment = Get();
	environment->SimpleRTTI<KIVOGlobalEventSource>(environment);
}

void KIVOEnvironment::FillClassTable(KIVOLuaState& state) {
	state.SetField(-1, "EVENT_VALUE_CHANGED", static_cast<uint32_t>(EVENT_VALUE_CHANGED));
	state.SetField(-1, "CONNECTION_TYPE_NONE", static_cast<uint32_t>(CONNECTION_TYPE_NONE));
	state.SetField(-1, "CONNECTION_TYPE_WIFI", static_cast<uint32_t>(CONNECTION_TYPE_WIFI));
	state.SetField(-1, "CONNECTION_TYPE_WWAN", static_cast<uint32_t>(CONNECTION_TYPE_WWAN));
	state.SetField(-1, "OS_BRAND_ANDROID", "Android");
	state.SetField(-1, "OS_BRAND_IOS", "iOS");
	state.SetField(-1, "OS_BRAND_OSX", "OSX");
	state.SetField(-1, "OS_BRAND_LINUX", "Linux");
	state.SetField(-1, "OS_BRAND_WINDOWS", "Windows");
	state.SetField(-1, "OS_BRAND_UNAVAILABLE", "Unavailable");

	const luaL_Reg functions[] = {
		{"generateGUID", _generateGUID},
		{"getMACAddress", _getMACAddress},
		{"getListener", &KIVOGlobalEventSource::_getListener<KIVOEnvironment>},
		{"setListener", &KIVOGlobalEventSource::_setListener<KIVOEnvironment>},
		{"setValue", _setValue},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

void KIVOEnvironment::SetValue(lua_State* L) {
	KIVOScopedLuaState state(L);
	// With two entries on the stack the key is at 1 and the value at 2. These absolute positions
	// stay valid while tables and copies are pushed above them.
	const int key = state.TopIndex() - 1;
	const int value = key + 1;

	// A key may replace a class function or constant. Raw: host writes run
	// outside any protected call, where a script's metamethod raising an
	// error would end the process.
	if (lua_type(state, key) == LUA_TSTRING && FetchClassTable(state) && lua_istable(state, -1)) {
		state.Reserve(2);
		// Copies are stored because lua_rawset pops its key and value, and the listener still
		// needs the originals. A nil value removes the field.
		lua_pushvalue(state, key);
		lua_pushvalue(state, value);
		lua_rawset(state, -3);
	}
	state.RestoreTop(value);

	if (FetchListener(EVENT_VALUE_CHANGED, state)) {
		state.PushCopy(key);
		state.PushCopy(value);
		state.ProtectedCall(2, 0);
	}
}

int KIVOEnvironment::_generateGUID(lua_State* L) {
	return KIVOPushMadeText(L, [] { return QXUuidGen::MakeRandomString(); });
}

int KIVOEnvironment::_getMACAddress(lua_State* L) {
	return KIVOPushMadeText(L, [] { return QXNetAdapter::GetMacAddress(); });
}

int KIVOEnvironment::_setValue(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.HasTypeAt(1, LUA_TSTRING)) return 0;
	KIVOEnvironment* environment = Find();
	if (!environment) return 0;
	// Turns a missing value into nil and drops extra arguments, so the key and value are the top
	// two entries SetValue expects.
	lua_settop(L, 2);
	environment->SetValue(L);
	return 0;
}
