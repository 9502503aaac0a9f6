// Script-runtime hot paths, each against its reference in the same binary
// and on the same input, so one run gives the ratio: a script calling a
// trivial engine method against one calling a bare C function the same way
// (a userdata's method through its metatable), and both, or a trivial engine
// class function, against a bare Lua C function called as a local, and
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

// The bare method the engine's getClassName is held against: it pushes the
// same ready-made class name, kept in its upvalue.
int BareGetClassName(lua_State* L) {
	lua_pushvalue(L, lua_upvalueindex(1));
	return 1;
}

// The floor under the engine's method: the same push after the least self
// check a method can make through Lua's API (a full userdata of an engine
// object's size).
int CheckedGetClassName(lua_State* L) {
	if (!lua_touserdata(L, 1) || lua_objlen(L, 1) != 2 * sizeof(void*)) return 0;
	lua_pushvalue(L, lua_upvalueindex(1));
	return 1;
}

// A userdata of an engine object's size whose metatable's __index table
// holds the function on top, which it pops.
int NewBareObject(lua_State* L) {
	lua_newuserdata(L, 2 * sizeof(void*));
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_setmetatable(L, -2);
	return 1;
}

// The same, behind the engine object's three tables: a reference table whose
// __index is a member table, whose metatable is an interface table whose
// __index is itself. The lookup alone, as Lua makes it.
int NewBareObjectOnEngineTables(lua_State* L) {
	lua_newuserdata(L, 2 * sizeof(void*));
	lua_createtable(L, 0, 4);
	lua_newtable(L);
	lua_pushvalue(L, -1);
	lua_setfield(L, -3, "__index");
	lua_pushvalue(L, -1);
	lua_setfield(L, -3, "__newindex");
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_setmetatable(L, -2);
	lua_setmetatable(L, -2);
	lua_setmetatable(L, -2);
	return 1;
}

// Publishes a class table with new (a plain userdata) and newOnEngineTables
// whose method getClassName is the function given, over the class name.
void PublishBareClass(lua_State* L, const char* name, lua_CFunction getClassName) {
	lua_newtable(L);
	lua_newtable(L);
	lua_pushvalue(L, -1);
	lua_setfield(L, -2, "__index");
	lua_pushstring(L, "KIVOSerializer");
	lua_pushcclosure(L, getClassName, 1);
	lua_setfield(L, -2, "getClassName");
	lua_pushvalue(L, -1);
	lua_pushcclosure(L, NewBareObject, 1);
	lua_setfield(L, -3, "new");
	lua_pushcclosure(L, NewBareObjectOnEngineTables, 1);
	lua_setfield(L, -2, "newOnEngineTables");
	lua_setglobal(L, name);
}

// The Lua state of one engine context made as the runner makes it, for the whole run.
lua_State* EngineState() {
	static lua_State* const state = [] {
		lua_State* L = MakeBenchEngineState();
		PublishBareClass(L, "BareObject", BareGetClassName);
		PublishBareClass(L, "CheckedObject", CheckedGetClassName);
		return L;
	}();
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
	RunScriptLoop(state, L, setup, body, kCallsPerRun);
}


// o:getClassName() on the object that the expression makes
void RunMethodCalls(benchmark::State& state, const char* newObject) {
	const std::string setup = std::string("local o = ") + newObject;
	RunLoop(state, EngineState(), setup.c_str(), "o:getClassName()");
}

void BM_ScriptCallsEngineMethod(benchmark::State& state) {
	RunMethodCalls(state, "KIVOSerializer.new()");
}
BENCHMARK(BM_ScriptCallsEngineMethod)->Apply(FixedIterations);

// The engine method's reference: the same call on a bare userdata.
void BM_ScriptCallsBareMethod(benchmark::State& state) {
	RunMethodCalls(state, "BareObject.new()");
}
BENCHMARK(BM_ScriptCallsBareMethod)->Apply(FixedIterations);

// What the engine method cannot shed: the lookup through its three tables,
// then that and the self check.
void BM_ScriptCallsBareMethodOnEngineTables(benchmark::State& state) {
	RunMethodCalls(state, "BareObject.newOnEngineTables()");
}
BENCHMARK(BM_ScriptCallsBareMethodOnEngineTables)->Apply(FixedIterations);

void BM_ScriptCallsCheckedMethodOnEngineTables(benchmark::State& state) {
	RunMethodCalls(state, "CheckedObject.newOnEngineTables()");
}
BENCHMARK(BM_ScriptCallsCheckedMethodOnEngineTables)->Apply(FixedIterations);

// What the call above costs before any engine code runs: finding the method
// through the object's reference, member and interface tables.
void BM_ScriptLooksUpEngineMethod(benchmark::State& state) {
	RunLoop(state, EngineState(), "local o = KIVOSerializer.new()", "local method = o.getClassName");
}
BENCHMARK(BM_ScriptLooksUpEngineMethod)->Apply(FixedIterations);

// A class function as registered (through the check that the context still
// lives), which only pushes a boolean.
void BM_ScriptCallsEngineFunction(benchmark::State& state) {
	RunLoop(state, EngineState(), "local isDebugBuild = KIVOLogMgr.isDebugBuild", "isDebugBuild()");
}
BENCHMARK(BM_ScriptCallsEngineFunction)->Apply(FixedIterations);

void BM_ScriptCallsLuaCFunction(benchmark::State& state) {
	RunLoop(state, EngineState(), "local abs = math.abs", "abs(i)");
}
BENCHMARK(BM_ScriptCallsLuaCFunction)->Apply(FixedIterations);

// Both in one loop: less the reference above, what the class function costs
// beside Lua's own.
void BM_ScriptCallsEngineFunctionBesideLuaCFunction(benchmark::State& state) {
	RunLoop(state, EngineState(), "local isDebugBuild, abs = KIVOLogMgr.isDebugBuild, math.abs", "isDebugBuild() abs(i)");
}
BENCHMARK(BM_ScriptCallsEngineFunctionBesideLuaCFunction)->Apply(FixedIterations);

const char* const kTableChurn = "local t = { i, i, x = i }";

void BM_SmallTablesInEngineState(benchmark::State& state) {
	RunLoop(state, EngineState(), "", kTableChurn);
}
BENCHMARK(BM_SmallTablesInEngineState)->Apply(FixedIterations);

void BM_SmallTablesInStockState(benchmark::State& state) {
	RunLoop(state, StockState(), "", kTableChurn);
}
BENCHMARK(BM_SmallTablesInStockState)->Apply(FixedIterations);

} // namespace
