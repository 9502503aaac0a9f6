#ifndef PLATFORM_LOCATION_H
#define PLATFORM_LOCATION_H

#include "platform/location/LocationSource.h"
#include "platform/modules/PlatformModule.h"

// The location module's table (see LocationSource.h), loaded by the first
// call; null when the module cannot be loaded, said once on standard error.
inline const LocationModule* PlatformLocation() {
	return LoadPlatformModule("location", "KivoLocationModule", KivoLocationModule);
}

#endif
