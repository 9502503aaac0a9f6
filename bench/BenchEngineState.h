#ifndef KIVO_BENCH_ENGINE_STATE_H
#define KIVO_BENCH_ENGINE_STATE_H

#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "qx-vfs/qx_functions.h"

#include <lua.hpp>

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

#endif
