// A script setting a transform's place, turn and scale against the floor
// under such a call: a bare method on a userdata that reads its three numbers
// and stores them. Instruction counts of the engine's pair against the build
// before a change (callgrind, KIVO_BENCH_ITERATIONS N and 2N) show what the
// change costs each call.

#include "SimBenchState.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>


namespace {

constexpr int kCallsPerRun = 1000;

struct BareVec {
	float x, y, z;
};

// setLoc's floor: the self, three numbers, a store.
int BareSetVec(lua_State* L) {
	auto* vec = static_cast<BareVec*>(lua_touserdata(L, 1));
	if (!vec) return 0;
	vec->x = static_cast<float>(lua_tonumber(L, 2));
	vec->y = static_cast<float>(lua_tonumber(L, 3));
	vec->z = static_cast<float>(lua_tonumber(L, 4));
	return 0;
}

int NewBareVec(lua_State* L) {
	lua_newuserdata(L, sizeof(BareVec));
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_setmetatable(L, -2);
	return 1;
}

void PublishBareVec(lua_State* L) {
	lua_newtable(L);
	lua_newtable(L);
	lua_pushvalue(L, -1);
	lua_setfield(L, -2, "__index");
	lua_pushcfunction(L, BareSetVec);
	lua_setfield(L, -2, "setLoc");
	lua_pushcclosure(L, NewBareVec, 1);
	lua_setfield(L, -2, "new");
	lua_setglobal(L, "BareVec");
}

// Runs "setup; for i = 1, n do body end" n = kCallsPerRun times per iteration.
void RunLoop(benchmark::State& state, const char* setup, const char* body) {
	lua_State* L = SimBenchState();
	lua_getglobal(L, "BareVec");
	const bool published = !lua_isnil(L, -1);
	lua_pop(L, 1);
	if (!published) PublishBareVec(L);
	RunScriptLoop(state, L, setup, body, kCallsPerRun);
}

void BM_ScriptSetsTransformLoc(benchmark::State& state) {
	RunLoop(state, "local t = KIVOTransform.new()", "t:setLoc(i, 2, 3)");
}
BENCHMARK(BM_ScriptSetsTransformLoc)->Apply(FixedIterations);

void BM_ScriptSetsTransformRotAndScl(benchmark::State& state) {
	RunLoop(state, "local t = KIVOTransform.new()", "t:setRot(0, 0, i) t:setScl(2, i)");
}
BENCHMARK(BM_ScriptSetsTransformRotAndScl)->Apply(FixedIterations);

void BM_ScriptSetsBareLoc(benchmark::State& state) {
	RunLoop(state, "local t = BareVec.new()", "t:setLoc(i, 2, 3)");
}
BENCHMARK(BM_ScriptSetsBareLoc)->Apply(FixedIterations);

} // namespace
