/*
 * Reconnects objects while a serialized file runs. registerObjectID files an object under its id
 * in mObjectMap; initObject later sets an object's member table and calls its read hook, which can
 * look up other objects with MemberIDToObject. An id resolves only once it is registered, so
 * registration must come before the hooks that refer to it.
 */
#include "kivo-core/KIVODeserializer.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "qx-util/maths/QXSaturate.h"

KIVODeserializer::KIVODeserializer() {
	SimpleRTTI<KIVOSerializerBase>(this);
}

KIVODeserializer::~KIVODeserializer() {
}

KIVOLuaClass* KIVODeserializer::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVODeserializer>::Get();
}

void KIVODeserializer::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVODeserializer>::Get()->FinishRegistration();
}

void KIVODeserializer::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"initObject", _initObject},
		{"registerObjectID", _registerObjectID},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

uintptr_t KIVODeserializer::ReadMemberID(KIVOLuaState& state, int index) {
	// the file prints ids as hexadecimal numerals, so they come back as numbers
	if (state.HasTypeAt(index, LUA_TNUMBER)) return QXSaturate<uintptr_t>(lua_tonumber(state, index));
	return static_cast<uintptr_t>(state.ReadValue<KIVOUintPtr>(index, KIVOUintPtr {}));
}

KIVOLuaObject* KIVODeserializer::MemberIDToObject(uintptr_t id) {
	auto found = mObjectMap.find(id);
	if (found == mObjectMap.end()) return nullptr;
	KIVOSerializerObjectEntry& entry = found->second;
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	// The stored pointer is handed out only while the weak reference still yields a userdata for
	// that same object. Otherwise the entry is stale, so it is erased and the id reads as unknown
	// from then on.
	if (entry.mUserdataWeakRef.PushValue(state) && state.GetLuaObject<KIVOLuaObject>(-1, false) == entry.mObject) {
		return entry.mObject;
	}
	mObjectMap.erase(found);
	return nullptr;
}

int KIVODeserializer::_initObject(lua_State* L) {
	KIVOLuaState state(L);
	KIVODeserializer* self = KIVOLogMgr::LuaSetup<KIVODeserializer>(state, "UU*T");
	if (!self) return 0;
	KIVOLuaObject* object = state.GetLuaObject<KIVOLuaObject>(2, false);
	// a singleton (a derived singleton's proxy) is no object a file restores
	if (!object || object->IsSingletonObject()) return 0;
	// Without a table at 3 the object keeps the member table it has.
	if (state.HasTypeAt(3, LUA_TTABLE)) object->SetMemberTable(state, 3);
	// the init table on top for the object's read hook
	lua_settop(L, 4);
	object->ReadFromSerializer(state, *self);
	return 0;
}

int KIVODeserializer::_registerObjectID(lua_State* L) {
	KIVOLuaState state(L);
	KIVODeserializer* self = KIVOLogMgr::LuaSetup<KIVODeserializer>(state, "UU");
	if (!self) return 0;
	const uintptr_t id = ReadMemberID(state, 3);
	if (KIVOLuaObject* object = state.GetLuaObject<KIVOLuaObject>(2, false)) {
		// Registering an id again overwrites its entry, so the latest object wins.
		KIVOSerializerObjectEntry& entry = self->mObjectMap[id];
		entry.mObject = object;
		entry.mUserdataWeakRef.Capture(state, 2);
	}
	// The second argument goes back to the caller, so the file can register an object and use it
	// in one expression.
	state.PushCopy(2);
	return 1;
}
