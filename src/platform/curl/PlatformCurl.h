#ifndef PLATFORM_CURL_H
#define PLATFORM_CURL_H

#include "platform/curl/CurlModule.h"
#include "platform/modules/PlatformModule.h"

// libcurl's table (see CurlModule.h), loaded by the first call from any
// thread; null when the module cannot be loaded, said once on standard
// error. Whoever holds a handle may take it as loaded.
inline const CurlModule* PlatformCurl() {
	// kept here as well: transfers ask on every call, the loader's table is
	// behind its lock
	static const CurlModule* const module = LoadPlatformModule("curl", "KivoCurlModule", KivoCurlModule);
	return module;
}

#endif
