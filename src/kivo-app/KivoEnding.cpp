#include "kivo-app/KivoEnding.h"

#include "kivo-app/KivoSignals.h"
#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-iphone/AKUIos.h"

void KivoEnding::KeepSessionEndAtLastTry() {
	KivoSignals::SetLastTry(&AKUIosHandleSessionEnd);
}

bool KivoEnding::Run(const Steps& steps) {
	// no loop is left to take a signal: one now leaves this ending its time
	KivoSignals::EndRun();
	bool succeeded = true;
	if (steps.luaPart) {
		if (steps.screenshot && !steps.screenshot()) succeeded = false;
		if (steps.sessionEnd) AKUIosHandleSessionEnd();
		if (CallOnFinish() != 0) succeeded = false;
		if (steps.frameErrorsFail && KIVOLuaRuntime::Get()->ReportedErrorCount() > 0) succeeded = false;
	}
	// what the run printed is kept before the teardown waits for any thread
	KivoSignals::BeginTeardown();
	AKUShutdownProcess();
	return succeeded;
}

int KivoEnding::CallOnFinish() {
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	lua_getglobal(state, "onFinish");
	if (!lua_isfunction(state, -1)) return 0;
	return state.ProtectedCall(0, 0);
}
