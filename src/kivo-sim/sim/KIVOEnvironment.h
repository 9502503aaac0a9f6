#ifndef KIVO_ENVIRONMENT_H
#define KIVO_ENVIRONMENT_H

#include "kivo-core/KIVOEventSource.h"
#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaRuntime.h"

// The values the host publishes about the device, the application and the
// screen. Each value is a field of the class table, so scripts read it as
// KIVOEnvironment.someKey; every write raises EVENT_VALUE_CHANGED.
class KIVOEnvironment : public KIVOGlobalClass<KIVOEnvironment, KIVOGlobalEventSource> {
public:
	enum : uint32_t {
		EVENT_VALUE_CHANGED = 0,
	};

	enum : uint32_t {
		CONNECTION_TYPE_NONE = 0,
		CONNECTION_TYPE_WIFI = 1,
		CONNECTION_TYPE_WWAN = 2,
	};

	KIVOEnvironment();
	~KIVOEnvironment() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOEnvironment"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Run once the simulation library has registered its classes.
	static void AfterSimSetup();

	// Key (a string) below the value on top of L's stack; the stack is left as found.
	void SetValue(lua_State* L);
	// The typed host writes; a null string stores nil.
	template <typename T>
	void SetValue(const char* key, T value);

private:
	static int _generateGUID(lua_State* L);
	static int _getMACAddress(lua_State* L);
	static int _setValue(lua_State* L);
};

template <typename T>
void KIVOEnvironment::SetValue(const char* key, T value) {
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	state.Push(key);
	state.Push(value);
	SetValue(state);
}

#endif
