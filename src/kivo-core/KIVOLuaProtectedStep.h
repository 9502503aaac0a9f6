#ifndef KIVO_LUA_PROTECTED_STEP_H
#define KIVO_LUA_PROTECTED_STEP_H

#include "qx-util/streams/STLString.h"

#include <lua.hpp>

#include <new>
#include <type_traits>

// Lua is built as C: an error unwinds with longjmp, past the destructors of
// whatever native frames it leaves, and any allocation can raise one (memory
// running out, or a script's __gc that the allocation runs). Native code
// that holds values needing destruction (strings, containers, documents)
// around Lua calls keeps them in its own frame and runs the Lua calls as a
// step inside a protected call, whose frames hold nothing of the kind: an
// error stops there, and is passed on once those values are gone.
//
// 	KIVOLuaProtectedStep step(L);   // made first: making it can raise
// 	{
// 		const STLString text = ...;
// 		step.Run([&] { lua_pushlstring(L, text.data(), text.size()); return 1; });
// 	}
// 	return step.Return();
class KIVOLuaProtectedStep {
public:
	// The step's stack will start with copies of the caller's first
	// `arguments` values, at the same indices.
	explicit KIVOLuaProtectedStep(lua_State* L, int arguments = 0);
	KIVOLuaProtectedStep(const KIVOLuaProtectedStep&) = delete;
	// Makes the function the steps of the state run in, kept in its registry.
	// Made with the state, a step made later allocates nothing (so it runs
	// no collection) before the values it guards are made.
	static void Prepare(lua_State* L);
	KIVOLuaProtectedStep& operator=(const KIVOLuaProtectedStep&) = delete;

	// Runs step() once, protected; it answers its count of results, which
	// stay on the stack.
	template <typename STEP>
	void Run(STEP&& step) {
		Thunk thunk {&Call<std::remove_reference_t<STEP>>, &step};
		RunThunk(thunk);
	}
	// The step's count of results (0 when it never ran); a Lua error it
	// raised is raised again here.
	int Return();

private:
	struct Thunk {
		int (*call)(void* step);
		void* step;
	};
	template <typename STEP>
	static int Call(void* step) {
		return (*static_cast<STEP*>(step))();
	}
	void RunThunk(Thunk& thunk);
	static int _run(lua_State* L);

	lua_State* mState;
	// the stack top below the step's function
	int mBase;
	int mArguments;
	int mStatus = 0;
	bool mRan = false;
};

// Pushes the text that make() answers (an STLString, made only once the push
// is ready) and gives 1, or raises the push's error with the text let go.
template <typename MAKE>
int KIVOPushMadeText(lua_State* L, MAKE&& make) {
	KIVOLuaProtectedStep step(L);
	{
		const STLString text = make();
		step.Run([L, &text] {
			lua_pushlstring(L, text.data(), text.size());
			return 1;
		});
	}
	return step.Return();
}

// A native step's own buffers failing to grow (std::bad_alloc) is Lua's
// memory error, raised once the step's frames are left: no exception
// crosses Lua, which is C.
template <typename STEP>
int KIVOWithMemoryErrors(lua_State* L, const STEP& step) {
	int results = 0;
	bool outOfMemory = false;
	try {
		results = step();
	} catch (const std::bad_alloc&) {
		outOfMemory = true;
	}
	if (!outOfMemory) return results;
	// Lua keeps this message made, so raising it needs no memory
	lua_settop(L, 0);
	lua_pushliteral(L, "not enough memory");
	return lua_error(L);
}

#endif
