#ifndef KIVO_UTIL_BENCH_STATE_H
#define KIVO_UTIL_BENCH_STATE_H

#include "BenchEngineState.h"
#include "kivo-util/AKUUtil.h"

// The one engine context of the utility pairs, with the utility classes.
inline lua_State* UtilBenchState() {
	static lua_State* const state = MakeBenchEngineState(AKUUtilSetupContext);
	return state;
}

#endif
