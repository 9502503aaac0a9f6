#ifndef SIM_BENCH_CONTEXT_H
#define SIM_BENCH_CONTEXT_H

#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-sim/sim/AKUSim.h"
#include "qx-vfs/qx_functions.h"

#include <lua.hpp>

// The main state of one engine context with the simulation set up, made on
// first use; the set-up given runs after the simulation's.
inline lua_State* SimBenchState(void (*setup)()) {
	static lua_State* const state = [setup] {
		qx_startup();
		KIVOGlobalsRegistry::Make();
		AKUCoreSetupContext();
		AKUSimSetupContext();
		setup();
		return static_cast<lua_State*>(KIVOLuaRuntime::Get()->MainState());
	}();
	return state;
}

#endif
