#include "platform/url/PlatformCurl.h"

#include "platform/modules/PlatformModule.h"

const CurlModule* PlatformCurl() {
	// a static of its own: the module loader is the main thread's, transfers
	// may start on others
	static const CurlModule* const module = LoadPlatformModule("curl", "KivoCurlModule", KivoCurlModule);
	return module;
}
