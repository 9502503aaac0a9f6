#ifndef KIVO_MODULE_DIGESTS_H
#define KIVO_MODULE_DIGESTS_H

#include "platform/modules/PlatformModule.h"

// What each module maps as the build made it, written into the executable
// once the modules are built (cmake/KivoModuleDigests.cpp): it maps those
// builds only, as any other may crash on first use. Handed to the loader at
// start-up.
const PlatformModuleDigest* KivoModuleDigests();

#endif
