#ifndef KIVO_BENCH_ENGINE_STATE_H
#define KIVO_BENCH_ENGINE_STATE_H

#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "qx-vfs/qx_functions.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdlib>

// The Lua state of one engine context made as the runner makes it: the
// core, then each module set-up given, in order. Call it once and keep it.
template <typename... ModuleSetups>
lua_State* MakeBenchEngineState(ModuleSetups... moduleSetups) {
	qx_startup();
	KIVOGlobalsRegistry::Make();
	AKUCoreSetupContext();
	(moduleSetups(), ...);
	return static_cast<lua_State*>(KIVOLuaRuntime::Get()->MainState());
}

// KIVO_BENCH_ITERATIONS fixes the iterations, as instruction counts under
// callgrind need (the difference of two runs, N and 2N).
inline void FixedIterations(benchmark::internal::Benchmark* bench) {
	if (const char* iterations = getenv("KIVO_BENCH_ITERATIONS")) bench->Iterations(atoi(iterations));
}

#endif
