#include "kivo-core/KIVOLuaClass.h"

KIVOLuaClass::~KIVOLuaClass() {
	mSingletonRefTable.Reset();
	mInterfaceTable.Reset();
	mClassTable.Reset();
}

void KIVOLuaClass::FetchInterfaceTable(KIVOLuaState& state) {
	mInterfaceTable.PushValue(state);
}

void KIVOLuaClass::FetchSingletonRefTable(KIVOLuaState& state) {
	if (mSingletonRefTable.PushValue(state)) return;
	state.Drop(1);
	state.Reserve(1);
	lua_newtable(state);
	mSingletonRefTable.Capture(state, -1);
}

bool KIVOLuaClass::FetchClassTable(KIVOLuaState& state) {
	return mClassTable.PushValue(state);
}

void KIVOLuaClass::SetupFactoryTables(KIVOLuaObject& prototype, KIVOLuaState& state) {
	KIVOScopedLuaState scoped(state);
	scoped.Reserve(3);
	lua_newtable(scoped);
	lua_pushvalue(scoped, -1);
	lua_setfield(scoped, -2, "__index");
	prototype.KIVOLuaObject::FillInterfaceTable(scoped);
	prototype.FillInterfaceTable(scoped);
	mInterfaceTable.Capture(scoped, -1);
	lua_pop(scoped, 1);

	lua_newtable(scoped);
	FillClassTable(scoped);
	prototype.KIVOLuaObject::FillClassTable(scoped);
	prototype.FillClassTable(scoped);
	mClassTable.Capture(scoped, -1);
	lua_setglobal(scoped, prototype.TypeName());
}

void KIVOLuaClass::SetupSingletonTable(KIVOLuaObject& instance, KIVOLuaState& state) {
	KIVOScopedLuaState scoped(state);
	scoped.Reserve(3);
	lua_newtable(scoped);
	FillClassTable(scoped);
	instance.KIVOLuaObject::FillClassTable(scoped);
	instance.FillClassTable(scoped);

	mClassTable.Capture(scoped, -1);
	lua_pushvalue(scoped, -1);
	lua_setfield(scoped, -2, "__index");
	lua_pushvalue(scoped, -1);
	lua_setfield(scoped, -2, "__newindex");
	lua_setglobal(scoped, instance.TypeName());
}
