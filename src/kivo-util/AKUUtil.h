#ifndef AKU_UTIL_H
#define AKU_UTIL_H

class KIVOModuleSetup;

// The utility library's part of a new context: its per-context globals and
// its script classes (data buffers, streams, files). Run once per context,
// after the core set-up, on the main thread.
void AKUUtilSetupContext();

// What AKUUtilSetupContext affirms and registers, in order.
const KIVOModuleSetup& AKUUtilClasses();

#endif
