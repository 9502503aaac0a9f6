#include "kivo-app/KivoEnding.h"

#include "kivo-app/KivoSignals.h"
#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-iphone/AKUIos.h"
#include "kivo-sim/sim/KIVOSim.h"
#include "kivo-util/KIVOTask.h"

bool KivoEnding::Run(const Steps& steps) {
	// no loop is left to take a signal: one now leaves this ending its time
	KivoSignals::EndRun();
	bool succeeded = true;
	if (steps.luaPart) {
		if (steps.screenshot && !steps.screenshot()) succeeded = false;
		if (steps.sessionEnd) AKUIosHandleSessionEnd();
		CollectAsked();
		if (CallOnFinish() != 0) succeeded = false;
		CollectAsked();
		if (steps.frameErrorsFail && KIVOLuaRuntime::Get()->ReportedErrorCount() > 0) succeeded = false;
	}
	// what the run printed is kept before the teardown waits for any thread
	KivoSignals::BeginTeardown();
	// the saves still pending land now, and one that fails fails the run
	if (KIVOMainThreadTaskSubscriber::FinishAtEnd() > 0) succeeded = false;
	AKUShutdownProcess();
	return succeeded;
}

int KivoEnding::CallOnFinish() {
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	lua_getglobal(state, "onFinish");
	if (!lua_isfunction(state, -1)) return 0;
	return state.ProtectedCall(0, 0);
}

void KivoEnding::CollectAsked() {
	// no frame is left to run the collection forceGC asked for
	if (KIVOSim* sim = KIVOSim::Find()) sim->CollectAsked();
}
