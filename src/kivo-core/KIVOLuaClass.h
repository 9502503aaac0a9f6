#ifndef KIVO_LUA_CLASS_H
#define KIVO_LUA_CLASS_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRef.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-core/KIVOLuaState.h"
#include "qx-base/QXAssert.h"

// The per-context class object of one script class: builds its Lua tables,
// publishes them under the class's name and keeps references to them.
class KIVOLuaClass : public KIVOGlobalClassBase {
public:
	~KIVOLuaClass() override;

	virtual void FillClassTable(KIVOLuaState& state) = 0;
	virtual KIVOLuaObject* SingletonInstance() { return nullptr; }
	virtual void FinishRegistration() = 0;

	bool IsSingleton() const { return mIsSingleton; }
	void FetchInterfaceTable(KIVOLuaState& state);
	void FetchSingletonRefTable(KIVOLuaState& state);
	// Pushes the class table (nil when there is none); whether one was pushed.
	bool FetchClassTable(KIVOLuaState& state);

	void SetupFactoryTables(KIVOLuaObject& prototype, KIVOLuaState& state);
	void SetupSingletonTable(KIVOLuaObject& instance, KIVOLuaState& state);

	// Lua `extend` of a factory class: upvalues (class table, interface table).
	static int ExtendFactoryClosure(lua_State* L);
	// Lua `new` of a derived factory class: upvalues (interface, base `new`).
	static int ExtendedNewClosure(lua_State* L);
	// Lua `extend` of a singleton class: upvalues (instance userdata, table).
	static int ExtendSingletonClosure(lua_State* L);
	// Returns its first upvalue.
	static int UpvalueGetterClosure(lua_State* L);
	// Returns its first upvalue; refuses another library's userdata as self,
	// naming the class held in its second upvalue.
	static int MethodGetterClosure(lua_State* L);

protected:
	bool mIsSingleton = false;
	KIVOLuaStrongRef mClassTable;
	KIVOLuaStrongRef mInterfaceTable;
	KIVOLuaStrongRef mSingletonRefTable;
};

// Class object of a class that scripts instantiate with `new`.
template <typename T>
class KIVOLuaFactoryClass : public KIVOLuaClass {
public:
	// Builds and publishes the class's tables on first use in a context.
	// Null during teardown once the class object is gone: scripts run by
	// teardown (listeners of lower singletons) still reach its class table.
	static KIVOLuaFactoryClass<T>* Get() {
		KIVOGlobals* globals = KIVOGlobalsRegistry::Current();
		QX_ASSERT(globals);
		if (KIVOLuaFactoryClass<T>* typeClass = globals->GetGlobal<KIVOLuaFactoryClass<T>>()) return typeClass;
		KIVOLuaFactoryClass<T>* typeClass = globals->AffirmGlobal<KIVOLuaFactoryClass<T>>();
		if (!typeClass) return nullptr;
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		T prototype;
		typeClass->SetupFactoryTables(prototype, state);
		return typeClass;
	}

	void FillClassTable(KIVOLuaState& state) override {
		const luaL_Reg functions[] = {
			{"getClassName", _getClassName},
			{"new", _new},
			{nullptr, nullptr},
		};
		state.RegisterFunctions(functions);
	}

	void FinishRegistration() override {}

	static int _getClassName(lua_State* L) {
		// the prototype is gone before the push, which can raise
		const char* name = T().TypeName();
		KIVOLuaState(L).Push(name);
		return 1;
	}

	static int _new(lua_State* L) {
		KIVOLuaState state(L);
		KIVOLuaObject::PushNew<T>(state);
		return 1;
	}
};

// Class object of a class with one instance per context; T is a
// KIVOGlobalClass, so the instance lives among the context's globals.
template <typename T>
class KIVOLuaSingletonClass : public KIVOLuaClass {
public:
	KIVOLuaSingletonClass() { mIsSingleton = true; }

	// Null during teardown once the class object is gone: an instance affirmed
	// before its class registered has the lower id and outlives it, and its
	// destructor still lets its children go through its ref table.
	static KIVOLuaSingletonClass<T>* Get() {
		KIVOGlobals* globals = KIVOGlobalsRegistry::Current();
		QX_ASSERT(globals);
		return globals->AffirmGlobal<KIVOLuaSingletonClass<T>>();
	}

	void FillClassTable(KIVOLuaState& state) override {
		const luaL_Reg functions[] = {
			{"getClassName", _getClassName},
			{nullptr, nullptr},
		};
		state.RegisterFunctions(functions);
	}

	KIVOLuaObject* SingletonInstance() override { return T::Affirm(); }

	void FinishRegistration() override {
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		SetupSingletonTable(*SingletonInstance(), state);
	}

	static int _getClassName(lua_State* L) {
		T* instance = T::Find();
		if (!instance) return 0;
		KIVOLuaState(L).Push(instance->TypeName());
		return 1;
	}
};

#endif
