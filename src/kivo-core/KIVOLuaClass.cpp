#include "kivo-core/KIVOLuaClass.h"

namespace {

// t[key] = a closure over the value at valueIndex that returns it
void SetGetter(KIVOLuaState& state, int table, const char* key, int valueIndex) {
	state.Reserve(2);
	lua_pushvalue(state, valueIndex);
	lua_pushcclosure(state, KIVOLuaClass::UpvalueGetterClosure, 1);
	lua_setfield(state, table, key);
}

// The same as a method: the closure also holds the class's name, for the
// error that refuses another library's userdata as its self.
void SetMethodGetter(KIVOLuaState& state, int table, const char* key, int valueIndex, int nameIndex) {
	state.Reserve(3);
	lua_pushvalue(state, valueIndex);
	lua_pushvalue(state, nameIndex);
	lua_pushcclosure(state, KIVOLuaClass::MethodGetterClosure, 2);
	lua_setfield(state, table, key);
}

// A name that is not a string publishes under the empty string.
void PublishAs(KIVOLuaState& state, int nameIndex) {
	const char* name = state.ReadValue<const char*>(nameIndex, "");
	lua_setglobal(state, name);
}

// extend and getInterfaceTable of a factory class, over its class table
// and interface table at the indices
void SetFactoryClassFunctions(KIVOLuaState& state, int classTable, int interfaceTable) {
	state.Reserve(3);
	lua_pushvalue(state, classTable);
	lua_pushvalue(state, interfaceTable);
	lua_pushcclosure(state, KIVOLuaClass::ExtendFactoryClosure, 2);
	lua_setfield(state, classTable, "extend");
	SetGetter(state, classTable, "getInterfaceTable", interfaceTable);
}

// Names the class whose methods are registered while it lives; a class
// made while another's methods register names its own.
class RegisteringClass {
public:
	explicit RegisteringClass(const char* name) : mOuter(KIVOLuaState::SetRegisteringClass(name)) {}
	~RegisteringClass() { KIVOLuaState::SetRegisteringClass(mOuter); }
	RegisteringClass(const RegisteringClass&) = delete;
	RegisteringClass& operator=(const RegisteringClass&) = delete;

private:
	const char* mOuter;
};

} // namespace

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
	{
		// the methods name this class, not the base that registers them,
		// when they refuse a bad self
		RegisteringClass registering(prototype.TypeName());
		prototype.KIVOLuaObject::FillInterfaceTable(scoped);
		prototype.FillInterfaceTable(scoped);
	}
	mInterfaceTable.Capture(scoped, -1);
	const int interfaceTable = scoped.TopIndex();

	lua_newtable(scoped);
	FillClassTable(scoped);
	prototype.KIVOLuaObject::FillClassTable(scoped);
	prototype.FillClassTable(scoped);
	SetFactoryClassFunctions(scoped, scoped.TopIndex(), interfaceTable);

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

	scoped.Reserve(3);
	scoped.PushPtrUserData(&instance);
	instance.RememberProxy(scoped, -1);
	lua_pushvalue(scoped, -2);
	lua_pushcclosure(scoped, ExtendSingletonClosure, 2);
	lua_setfield(scoped, -2, "extend");

	mClassTable.Capture(scoped, -1);
	lua_pushvalue(scoped, -1);
	lua_setfield(scoped, -2, "__index");
	lua_pushvalue(scoped, -1);
	lua_setfield(scoped, -2, "__newindex");
	lua_setglobal(scoped, instance.TypeName());
}

int KIVOLuaClass::ExtendFactoryClosure(lua_State* L) {
	KIVOLuaState state(L);
	lua_settop(L, 2);
	state.Reserve(8);

	state.PushTableCopy(lua_upvalueindex(1));
	const int derivedClass = state.TopIndex();
	SetGetter(state, derivedClass, "getClassName", 1);

	state.PushTableCopy(lua_upvalueindex(2));
	const int derivedInterface = state.TopIndex();
	lua_pushvalue(L, derivedInterface);
	lua_setfield(L, derivedInterface, "__index");
	SetMethodGetter(state, derivedInterface, "getClass", derivedClass, 1);
	SetMethodGetter(state, derivedInterface, "getClassName", 1, 1);

	// the base `new` as it is now: later changes to the base do not reach us
	lua_pushvalue(L, derivedInterface);
	state.PushField(lua_upvalueindex(1), "new");
	lua_pushcclosure(L, ExtendedNewClosure, 2);
	lua_setfield(L, derivedClass, "new");

	SetFactoryClassFunctions(state, derivedClass, derivedInterface);

	if (lua_isfunction(L, 2)) {
		lua_pushvalue(L, 2);
		lua_pushvalue(L, derivedInterface);
		lua_pushvalue(L, derivedClass);
		lua_pushvalue(L, lua_upvalueindex(2));
		lua_pushvalue(L, lua_upvalueindex(1));
		state.ProtectedCall(4, 0);
	}

	lua_settop(L, derivedClass);
	PublishAs(state, 1);
	return 0;
}

int KIVOLuaClass::ExtendedNewClosure(lua_State* L) {
	KIVOLuaState state(L);
	if (!lua_isfunction(L, lua_upvalueindex(2))) return 0;
	state.Reserve(3);
	lua_pushvalue(L, lua_upvalueindex(2));
	if (state.ProtectedCall(0, 1) != 0) return 0;
	// userdata -> ref table -> member table, whose metatable is the interface
	if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) {
		if (lua_getmetatable(L, -1)) {
			lua_pushvalue(L, lua_upvalueindex(1));
			lua_setmetatable(L, -2);
			lua_pop(L, 1);
		}
		lua_pop(L, 1);
	}
	return 1;
}

int KIVOLuaClass::ExtendSingletonClosure(lua_State* L) {
	KIVOLuaState state(L);
	lua_settop(L, 2);
	state.Reserve(8);

	KIVOLuaObject* instance = state.ReadLuaObject(lua_upvalueindex(1));
	state.PushPtrUserData(instance);
	const int proxy = state.TopIndex();
	if (instance) instance->RememberProxy(state, proxy);

	state.PushTableCopy(lua_upvalueindex(2));
	const int derived = state.TopIndex();
	lua_pushvalue(L, derived);
	lua_setfield(L, derived, "__index");
	lua_pushvalue(L, derived);
	lua_setfield(L, derived, "__newindex");
	SetGetter(state, derived, "getClassName", 1);
	lua_pushvalue(L, proxy);
	lua_pushvalue(L, derived);
	lua_pushcclosure(L, ExtendSingletonClosure, 2);
	lua_setfield(L, derived, "extend");

	if (lua_isfunction(L, 2)) {
		lua_pushvalue(L, 2);
		lua_pushvalue(L, derived);
		lua_pushvalue(L, lua_upvalueindex(2));
		state.ProtectedCall(2, 0);
	}

	lua_settop(L, derived);
	lua_setmetatable(L, proxy);
	PublishAs(state, 1);
	return 0;
}

int KIVOLuaClass::UpvalueGetterClosure(lua_State* L) {
	lua_pushvalue(L, lua_upvalueindex(1));
	return 1;
}

int KIVOLuaClass::MethodGetterClosure(lua_State* L) {
	KIVOLuaState state(L);
	if (lua_type(L, 1) == LUA_TUSERDATA && !state.IsPtrUserData(1)) {
		const char* name = lua_tostring(L, lua_upvalueindex(2));
		luaL_typerror(L, 1, name ? name : "?");
	}
	lua_pushvalue(L, lua_upvalueindex(1));
	return 1;
}
