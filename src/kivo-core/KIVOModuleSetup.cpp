/*
 * Runs a module's stored set-up steps in list order and holds the core classes' list, built on the
 * first call and shared by later ones.
 */
#include "kivo-core/KIVOModuleSetup.h"

#include "kivo-core/KIVODeserializer.h"
#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-core/KIVOSerializer.h"

void KIVOModuleSetup::Run() const {
	for (Step step : mAffirmSteps) step();
	for (Step step : mRegisterSteps) step();
}

const KIVOModuleSetup& KIVOModuleSetup::CoreClasses() {
	static const KIVOModuleSetup core = KIVOModuleSetup()
		.Register<KIVOLuaRuntime>()
		.Register<KIVODeserializer>()
		.Register<KIVOLogMgr>()
		.Register<KIVOSerializer>();
	return core;
}
