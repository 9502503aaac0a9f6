#ifndef AKU_HTTP_CLIENT_H
#define AKU_HTTP_CLIENT_H

class KIVOModuleSetup;

// The HTTP client's part of a new context: the curl URL manager and the
// curl task class, and the simulation update's transfer pump. Run first of
// the modules, after the core set-up, on the main thread.
void AKUHttpClientSetupContext();

// What AKUHttpClientSetupContext affirms and registers, in order.
const KIVOModuleSetup& AKUHttpClientClasses();

#endif
