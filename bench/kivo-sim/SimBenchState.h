#ifndef KIVO_SIM_BENCH_STATE_H
#define KIVO_SIM_BENCH_STATE_H

#include "BenchEngineState.h"
#include "kivo-sim/sim/AKUSim.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// The one engine context with the simulation's classes that the script-facing
// pairs of this folder share.
inline lua_State* SimBenchState() {
	static lua_State* const state = MakeBenchEngineState(AKUSimSetupContext);
	return SelectBenchEngineState(state);
}

// A chunk run in that context; an error ends the bench, which would measure nothing.
inline void RunSimLua(const std::string& chunk) {
	lua_State* L = SimBenchState();
	if (luaL_dostring(L, chunk.c_str()) != 0) {
		fprintf(stderr, "%s\n", lua_tostring(L, -1));
		abort();
	}
}

#endif
