#ifndef KIVO_BENCH_ENGINE_STATE_H
#define KIVO_BENCH_ENGINE_STATE_H

#include "BenchIterations.h"
#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "qx-vfs/qx_functions.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

// The engine context each state below was made in.
inline std::map<lua_State*, KIVOGlobals*>& BenchEngineContexts() {
	static std::map<lua_State*, KIVOGlobals*> contexts;
	return contexts;
}

// The Lua state of one engine context made as the runner makes it: the
// core, then each module set-up given, in order. Call it once and keep it.
template <typename... ModuleSetups>
lua_State* MakeBenchEngineState(ModuleSetups... moduleSetups) {
	qx_startup();
	KIVOGlobals* globals = KIVOGlobalsRegistry::Make();
	AKUCoreSetupContext();
	(moduleSetups(), ...);
	lua_State* L = static_cast<lua_State*>(KIVOLuaRuntime::Get()->MainState());
	BenchEngineContexts()[L] = globals;
	return L;
}

// Selects the context the state was made in again: the last one made is
// the current one, so a program whose pairs each make their own runs a
// pair's engine code in another pair's context unless it selects its own.
inline lua_State* SelectBenchEngineState(lua_State* L) {
	KIVOGlobalsRegistry::Select(BenchEngineContexts().at(L));
	return L;
}

// Runs "setup; for i = 1, calls do body end" once per iteration in the state.
inline void RunScriptLoop(benchmark::State& state, lua_State* L, const char* setup, const char* body, int calls) {
	const std::string chunk = std::string(setup) + "\nreturn function(n) for i = 1, n do " + body + " end end";
	if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
		fprintf(stderr, "%s\n", lua_tostring(L, -1));
		abort();
	}
	const int loop = lua_gettop(L);
	lua_gc(L, LUA_GCCOLLECT, 0);
	for (auto _ : state) {
		lua_pushvalue(L, loop);
		lua_pushinteger(L, calls);
		lua_call(L, 1, 0);
	}
	lua_settop(L, loop - 1);
	state.SetItemsProcessed(state.iterations() * calls);
}

#endif
