/*
 * Keeps the id maps and derives ids from Lua addresses.
 */
#include "kivo-core/KIVOSerializerBase.h"

KIVOSerializerBase::KIVOSerializerBase() {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOSerializerBase::~KIVOSerializerBase() {
	// Qualified, as a derived override is already out of reach during destruction.
	KIVOSerializerBase::ClearAll();
}

void KIVOSerializerBase::ClearAll() {
	mObjectMap.clear();
	mTableMap.clear();
}

uintptr_t KIVOSerializerBase::GetID(KIVOLuaState& state, int index) {
	// Numbers, booleans and nil have no address and give 0.
	return reinterpret_cast<uintptr_t>(lua_topointer(state, index));
}

uintptr_t KIVOSerializerBase::GetID(KIVOLuaObject* object) {
	if (!object) return 0;
	KIVOScopedLuaState state = object->ScopedSelf();
	return GetID(state, -1);
}
