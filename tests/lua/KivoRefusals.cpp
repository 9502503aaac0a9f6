// Put in LD_PRELOAD of a kivo runner, any build of it, by the call-form
// sweep: after the runner opens a Lua state's standard libraries, its
// scripts can `require "kivo.refusals"` and call
//
//   refused, ok, ... = refusals.call(n, f, ...)
//
// which calls f(...) in a protected call with the (n+1)-th growing
// allocation of the state refused, counted from the call, as when memory
// runs out. `refused` says whether that allocation came: false means f ran
// whole with nothing refused. After `ok` come f's results, or its error.
//
// It holds no engine code and reaches the state only through the Lua API,
// so builds that never had such a probe can be swept too. The runner must
// link the system's shared Lua 5.1, whose luaL_openlibs this one wraps.
#include <dlfcn.h>

#include <algorithm>
#include <cstddef>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "LuaRefusingAllocator.h"

namespace {

int Call(lua_State* L) {
	const lua_Number skipped = luaL_checknumber(L, 1);
	luaL_checktype(L, 2, LUA_TFUNCTION);
	// the stack's room made before anything is refused, so the count does
	// not hang on where the caller stands
	luaL_checkstack(L, LUA_MINSTACK, "no room for the call");
	const int arguments = lua_gettop(L) - 2;
	LuaRefusingAllocator allocator;
	// (a count past any call's allocations refuses nothing)
	allocator.untilRefusal = skipped >= 0 ? static_cast<long>(std::min(skipped, lua_Number(1e15))) : -1;
	allocator.Install(L);
	const int status = lua_pcall(L, arguments, LUA_MULTRET, 0);
	allocator.Remove(L);
	luaL_checkstack(L, 2, "no room for the results");
	lua_pushboolean(L, allocator.refused);
	lua_replace(L, 1);
	lua_pushboolean(L, status == 0);
	lua_insert(L, 2);
	return lua_gettop(L);
}

int Open(lua_State* L) {
	const luaL_Reg functions[] = {
		{"call", Call},
		{nullptr, nullptr},
	};
	lua_newtable(L);
	luaL_register(L, nullptr, functions);
	return 1;
}

} // namespace

extern "C" void luaL_openlibs(lua_State* L) {
	using OpenLibs = void (*)(lua_State*);
	static const auto real = reinterpret_cast<OpenLibs>(dlsym(RTLD_NEXT, "luaL_openlibs"));
	real(L);
	lua_getglobal(L, "package");
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, "preload");
		if (lua_istable(L, -1)) {
			lua_pushcfunction(L, Open);
			lua_setfield(L, -2, "kivo.refusals");
		}
		lua_pop(L, 1);
	}
	lua_pop(L, 1);
}
