// Script-runtime hot paths, each against its reference in the same binary
// and on the same input, so one run gives the ratio: a script calling a
// trivial engine method, or a trivial engine class function, against one
// calling a bare Lua C function, and
// plain Lua allocating small tables in an engine context's state against a
// stock state.

#include "BenchEngineState.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kCallsPerRun = 1000;

// The Lua state of one engine context made as the runner makes it, for the whole run.
lua_State* EngineState() {
	static lua_State* const state = MakeBenchEngineState();
	return state;
}

lua_State* StockState() {
	static lua_State* const state = [] {
		lua_State* L = luaL_newstate();
		luaL_openlibs(L);
		return L;
	}();
	return state;
}

// Runs "setup; for i = 1, n do body end" n = kCallsPerRun times per iteration.
void RunLoop(benchmark::State& state, lua_State* L, const char* setup, const char* body) {
	const std::string chunk = std::string(setup) + "\nreturn function(n) for i = 1, n do " + body + " end end";
	if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
		fprintf(stderr, "%s\n", lua_tostring(L, -1));
		abort();
	}
	const int loop = lua_gettop(L);
	lua_gc(L, LUA_GCCOLLECT, 0);
	for (auto _ : state) {
		lua_pushvalue(L, loop);
		lua_pushinteger(L, kCallsPerRun);
		lua_call(L, 1, 0);
	}
	lua_settop(L, loop - 1);
	state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

void BM_ScriptCallsEngineMethod(benchmark::State& state) {
	RunLoop(state, EngineState(), "local o = KIVOSerializer.new()", "o:getClassName()");
}
BENCHMARK(BM_ScriptCallsEngineMethod);

// What the call above costs before any engine code runs: finding the method
// through the object's reference, member and interface tables.
void BM_ScriptLooksUpEngineMethod(benchmark::State& state) {
	RunLoop(state, EngineState(), "local o = KIVOSerializer.new()", "local method = o.getClassName");
}
BENCHMARK(BM_ScriptLooksUpEngineMethod);

// A class function as registered (through the check that the context still
// lives), which only pushes a boolean.
void BM_ScriptCallsEngineFunction(benchmark::State& state) {
	RunLoop(state, EngineState(), "local isDebugBuild = KIVOLogMgr.isDebugBuild", "isDebugBuild()");
}
BENCHMARK(BM_ScriptCallsEngineFunction);

void BM_ScriptCallsLuaCFunction(benchmark::State& state) {
	RunLoop(state, EngineState(), "local abs = math.abs", "abs(i)");
}
BENCHMARK(BM_ScriptCallsLuaCFunction);

const char* const kTableChurn = "local t = { i, i, x = i }";

void BM_SmallTablesInEngineState(benchmark::State& state) {
	RunLoop(state, EngineState(), "", kTableChurn);
}
BENCHMARK(BM_SmallTablesInEngineState);

void BM_SmallTablesInStockState(benchmark::State& state) {
	RunLoop(state, StockState(), "", kTableChurn);
}
BENCHMARK(BM_SmallTablesInStockState);

} // namespace
