/*
 * Provides script classes that exercise class registration, singletons and event listeners. Each
 * class names its Lua class object in GetLuaClass and finishes registration through
 * RegisterLuaType; the fill hooks then put constants and native functions into the table on top of
 * the Lua stack. Native functions wrap the raw state, obtain their object through LuaSetup and
 * return nothing when that gives null. Tests observe the effects through the shared journal and
 * the live-instance counters.
 */
#ifndef SCRIPT_CLASS_FIXTURES_H
#define SCRIPT_CLASS_FIXTURES_H

// Small script classes standing in for the later subsystems' classes: a
// factory class, one whose instances only the engine makes, a singleton, an
// event-source singleton and an instance event source.

#include "kivo-core/KIVOEventSource.h"
#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRuntime.h"

#include <string>
#include <vector>

// What the fixtures' fills and destructors did, in order.
inline std::vector<std::string>& FixtureJournal() {
	// A static inside an inline function is one object for the whole program, so every source file
	// that includes this header appends to the same journal. Nothing here empties it: entries from
	// earlier contexts in the process remain until a test clears them.
	static std::vector<std::string> journal;
	return journal;
}

// A factory class with one native value behind a getter and a setter. The constructor and
// destructor move sLive up and down, so a test can tell when collection has really deleted an
// instance.
class TestFactory : public KIVOLuaObject {
public:
	TestFactory() {
		SimpleRTTI<KIVOLuaObject>(this);
		++sLive;
	}
	~TestFactory() override { --sLive; }

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<TestFactory>::Get(); }
	const char* TypeName() const override { return "TestFactory"; }
	static void RegisterLuaType() { KIVOLuaFactoryClass<TestFactory>::Get()->FinishRegistration(); }

	void FillClassTable(KIVOLuaState& state) override {
		FixtureJournal().push_back("fill TestFactory");
		state.SetField(-1, "ANSWER", 42);
	}
	void FillInterfaceTable(KIVOLuaState& state) override {
		const luaL_Reg methods[] = {
			{"getValue", _getValue},
			{"setValue", _setValue},
			{nullptr, nullptr},
		};
		// With a null library name luaL_register adds the functions to the table already on top of
		// the stack instead of creating a global one. The null pair ends the list.
		luaL_register(state, nullptr, methods);
	}

	int mValue = 0;
	inline static int sLive = 0;

private:
	static int _getValue(lua_State* L) {
		KIVOLuaState state(L);
		TestFactory* self = KIVOLogMgr::LuaSetup<TestFactory>(state, "U");
		if (!self) return 0;
		state.Push(self->mValue);
		return 1;
	}
	static int _setValue(lua_State* L) {
		KIVOLuaState state(L);
		TestFactory* self = KIVOLogMgr::LuaSetup<TestFactory>(state, "UN");
		if (!self) return 0;
		// The object itself is argument 1, so in a call such as object:setValue(7) the 7 sits at
		// index 2.
		self->mValue = state.ReadValue<int32_t>(2, 0);
		return 0;
	}
};

// Uses the same kind of class object as TestFactory, but puts KIVOLuaRejectNew under "new" in its
// class table. C++ code can still construct instances directly.
class TestEngineMade : public KIVOLuaObject {
public:
	TestEngineMade() { SimpleRTTI<KIVOLuaObject>(this); }

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<TestEngineMade>::Get(); }
	const char* TypeName() const override { return "TestEngineMade"; }
	static void RegisterLuaType() { KIVOLuaFactoryClass<TestEngineMade>::Get()->FinishRegistration(); }

	void FillClassTable(KIVOLuaState& state) override {
		FixtureJournal().push_back("fill TestEngineMade");
		state.SetField(-1, "new", static_cast<lua_CFunction>(KIVOLuaRejectNew));
	}
};

// A singleton reached through its class table, with no per-instance methods. Its destructor writes
// to the journal, so a test can check when it is deleted in relation to the fills and to other
// singletons.
class TestSingleton : public KIVOGlobalClass<TestSingleton, KIVOLuaObject> {
public:
	TestSingleton() { SimpleRTTI<KIVOLuaObject>(this); }
	~TestSingleton() override { FixtureJournal().push_back("delete TestSingleton"); }

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaSingletonClass<TestSingleton>::Get(); }
	const char* TypeName() const override { return "TestSingleton"; }
	static void RegisterLuaType() { KIVOLuaSingletonClass<TestSingleton>::Get()->FinishRegistration(); }

	void FillClassTable(KIVOLuaState& state) override {
		FixtureJournal().push_back("fill TestSingleton");
		state.SetField(-1, "hello", static_cast<lua_CFunction>(_hello));
	}

private:
	static int _hello(lua_State* L) {
		// The wrapper is a temporary around L; the string it pushed stays on L's stack, where the
		// return count of 1 picks it up as the result.
		KIVOLuaState(L).Push("hello");
		return 1;
	}
};

// A singleton that is also an event source: scripts install listeners through its class table, and
// C++ fires them with Raise.
class TestEventSingleton : public KIVOGlobalClass<TestEventSingleton, KIVOGlobalEventSource> {
public:
	TestEventSingleton() { SimpleRTTI<KIVOGlobalEventSource>(this); }
	~TestEventSingleton() override { FixtureJournal().push_back("delete TestEventSingleton"); }

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaSingletonClass<TestEventSingleton>::Get(); }
	const char* TypeName() const override { return "TestEventSingleton"; }
	static void RegisterLuaType() { KIVOLuaSingletonClass<TestEventSingleton>::Get()->FinishRegistration(); }

	void FillClassTable(KIVOLuaState& state) override {
		FixtureJournal().push_back("fill TestEventSingleton");
		// Both listener functions are templates instantiated with this class, so they are bound to
		// this singleton and not to event sources in general. The cast turns the instantiation
		// into a plain lua_CFunction.
		state.SetField(-1, "getListener", static_cast<lua_CFunction>(&KIVOGlobalEventSource::_getListener<TestEventSingleton>));
		state.SetField(-1, "setListener", static_cast<lua_CFunction>(&KIVOGlobalEventSource::_setListener<TestEventSingleton>));
	}

	// Raises an event with one text argument.
	void Raise(uint32_t eventID, const char* argument) {
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		// Without a listener the event is dropped silently. Otherwise the listener is on the
		// stack, and the text pushed above it is the single argument of the call.
		if (!FetchListener(eventID, state)) return;
		state.Push(argument);
		state.ProtectedCall(1, 0);
	}
};

// An event source with listeners per instance, unlike TestEventSingleton, whose listeners belong
// to the one global object. Live instances are counted as in TestFactory.
class TestNode : public KIVOInstanceEventSource {
public:
	TestNode() {
		SimpleRTTI<KIVOInstanceEventSource>(this);
		++sLive;
	}
	~TestNode() override { --sLive; }

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<TestNode>::Get(); }
	const char* TypeName() const override { return "TestNode"; }
	static void RegisterLuaType() { KIVOLuaFactoryClass<TestNode>::Get()->FinishRegistration(); }

	void FillInterfaceTable(KIVOLuaState& state) override { KIVOInstanceEventSource::FillInterfaceTable(state); }

	// Raises an event with the node and one text argument; whether a listener ran.
	bool Raise(uint32_t eventID, const char* argument) {
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		// On success both the listener and the node are on the stack, so the call below takes two
		// arguments: the node, then the text.
		if (!FetchListenerAndSelf(eventID, state)) return false;
		state.Push(argument);
		state.ProtectedCall(2, 0);
		// True means that a listener was found and called. The outcome of the protected call is
		// not looked at, so a listener that raised an error gives true as well.
		return true;
	}

	bool HasListenerTable() {
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		return FetchListenerTable(state);
	}

	inline static int sLive = 0;
};

#endif
