#ifndef KIVO_EVENT_SOURCE_H
#define KIVO_EVENT_SOURCE_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRef.h"
#include "kivo-core/KIVOLuaState.h"

#include <cstdint>

// A script-bound object that calls script listeners by event id. The
// listener table maps ids to functions; any value may be stored, but only a
// function is ever fetched.
class KIVOEventSource : public virtual KIVOLuaObject {
public:
	KIVOEventSource();

	virtual void EnsureListenerTable(KIVOLuaState& state) = 0;
	// Pushes the listener table; false with nothing pushed when there is none.
	virtual bool FetchListenerTable(KIVOLuaState& state) = 0;
	~KIVOEventSource() override {}

	const char* TypeName() const override { return "KIVOEventSource"; }

	// Pushes the listener for the id; false with the stack unchanged when none.
	bool FetchListener(uint32_t eventID, KIVOLuaState& state);
	// The listener, then the source itself as the listener's first argument.
	bool FetchListenerAndSelf(uint32_t eventID, KIVOLuaState& state);
	// listener table[value at index] = value at index + 1 (nil removes it)
	void StoreListener(lua_State* L, int index);
};

// Listeners of one instance: the table lives in the instance's ref table,
// so it goes with the instance's userdata.
class KIVOInstanceEventSource : public virtual KIVOEventSource {
public:
	KIVOInstanceEventSource();

	void EnsureListenerTable(KIVOLuaState& state) override;
	bool FetchListenerTable(KIVOLuaState& state) override;
	~KIVOInstanceEventSource() override {}
	// getListener, setListener; subclasses call this from their own fill.
	void FillInterfaceTable(KIVOLuaState& state) override;

	const char* TypeName() const override { return "KIVOInstanceEventSource"; }

private:
	static int _getListener(lua_State* L);
	static int _setListener(lua_State* L);

	KIVOLuaMemberRef mListenerTable;
};

// Listeners of a per-context singleton, set and read through class functions.
class KIVOGlobalEventSource : public virtual KIVOEventSource {
public:
	KIVOGlobalEventSource();

	void EnsureListenerTable(KIVOLuaState& state) override;
	bool FetchListenerTable(KIVOLuaState& state) override;
	~KIVOGlobalEventSource() override {}

	const char* TypeName() const override { return "KIVOGlobalEventSource"; }

	// Class functions of the singleton T; the id comes first, or after the
	// class table when called with a colon.
	template <typename T>
	static int _getListener(lua_State* L) {
		KIVOLuaState state(L);
		const int idIndex = ListenerIDIndex(state);
		if (lua_type(L, idIndex) != LUA_TNUMBER) {
			state.Push();
			return 1;
		}
		const uint32_t eventID = state.ReadValue<uint32_t>(idIndex, 0);
		// the singleton goes before lower ones during teardown, whose listeners may still ask
		T* source = T::Find();
		if (!source || !source->FetchListener(eventID, state)) state.Push();
		return 1;
	}

	template <typename T>
	static int _setListener(lua_State* L) {
		KIVOLuaState state(L);
		const int idIndex = ListenerIDIndex(state);
		if (lua_type(L, idIndex) != LUA_TNUMBER) return 0;
		if (T* source = T::Find()) source->StoreListener(L, idIndex);
		return 0;
	}

private:
	static int ListenerIDIndex(KIVOLuaState& state) { return lua_type(state, 1) == LUA_TNUMBER ? 1 : 2; }

	KIVOLuaStrongRef mListenerTable;
};

#endif
