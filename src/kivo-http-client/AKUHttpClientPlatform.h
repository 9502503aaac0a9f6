#ifndef AKU_HTTP_CLIENT_PLATFORM_H
#define AKU_HTTP_CLIENT_PLATFORM_H

class KIVOModuleSetup;

// The platform URL back end's part of a context, for a host that offers it
// (the platform host's set-up, after the other modules): the manager and
// the KIVOHttpTaskNSURL class. Its transfers report when the
// host runs the platform's main queue (PlatformMainQueue::RunPending)
// between frames with the context selected. Hosts that do not run it leave
// scripts with the curl back end alone.
void AKUHttpClientPlatformSetupContext();

// What AKUHttpClientPlatformSetupContext affirms and registers.
const KIVOModuleSetup& AKUHttpClientPlatformClasses();

#endif
