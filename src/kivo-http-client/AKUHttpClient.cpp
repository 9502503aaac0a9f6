/*
 * Sets up the curl HTTP back end for a context: runs the class list, built once on first use, then
 * hooks the transfer pump into the simulation update.
 */
#include "kivo-http-client/AKUHttpClient.h"

#include "kivo-core/KIVOModuleSetup.h"
#include "kivo-http-client/KIVOHttpTaskCurl.h"
#include "kivo-http-client/KIVOUrlMgrCurl.h"
#include "kivo-sim/sim/KIVOSim.h"

void AKUHttpClientSetupContext() {
	AKUHttpClientClasses().Run();
	// each simulation update advances the transfers before tasks are delivered
	KIVOSim::SetTransferPumpHook(KIVOUrlMgrCurl::PumpCurrent);
}

const KIVOModuleSetup& AKUHttpClientClasses() {
	static const KIVOModuleSetup httpClient = KIVOModuleSetup()
		.Affirm<KIVOUrlMgrCurl>()
		.Register<KIVOHttpTaskCurl>();
	return httpClient;
}
