/*
 * Sets up the NSURL back end for a context by running a class list that is built once, on first
 * use.
 */
#include "kivo-http-client/AKUHttpClientPlatform.h"

#include "kivo-core/KIVOModuleSetup.h"
#include "kivo-http-client/KIVOHttpTaskNSURL.h"
#include "kivo-http-client/KIVOUrlMgrNSURL.h"

void AKUHttpClientPlatformSetupContext() {
	AKUHttpClientPlatformClasses().Run();
}

const KIVOModuleSetup& AKUHttpClientPlatformClasses() {
	static const KIVOModuleSetup platform = KIVOModuleSetup()
		.Register<KIVOHttpTaskNSURL>()
		.Affirm<KIVOUrlMgrNSURL>();
	return platform;
}
