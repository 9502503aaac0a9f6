#ifndef PLATFORM_CURL_H
#define PLATFORM_CURL_H

#include "platform/curl/CurlModule.h"

// libcurl's table (see CurlModule.h), loaded by the first call from any
// thread; null when the module cannot be loaded, said once on standard
// error. Whoever holds a handle may take it as loaded.
const CurlModule* PlatformCurl();

#endif
