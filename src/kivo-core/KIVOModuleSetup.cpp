#include "kivo-core/KIVOModuleSetup.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaRuntime.h"

void KIVOModuleSetup::Run() const {
	for (Step step : mAffirmSteps) step();
	for (Step step : mRegisterSteps) step();
}

const KIVOModuleSetup& KIVOModuleSetup::CoreClasses() {
	static const KIVOModuleSetup core = KIVOModuleSetup()
		.Register<KIVOLuaRuntime>()
		.Register<KIVOLogMgr>();
	return core;
}
