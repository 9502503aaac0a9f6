#ifndef PLATFORM_CURL_H
#define PLATFORM_CURL_H

#include "platform/curl/CurlModule.h"
#include "platform/modules/PlatformModule.h"

#include <string>
#include <unistd.h>

// libcurl's table (see CurlModule.h), loaded by the first call from any
// thread; null when the module cannot be loaded, said once on standard
// error. Whoever holds a handle may take it as loaded.
inline const CurlModule* PlatformCurl() {
	// kept here as well: transfers ask on every call, the loader's table is
	// behind its lock
	static const CurlModule* const module = LoadPlatformModule("curl", "KivoCurlModule", KivoCurlModule);
	return module;
}

// Why a transfer failed its check of the server's certificate, when the
// reason is that no certificate authorities are where it looked (the file
// `trustFile`, else libcurl's own, which Debian's ca-certificates fills):
// then every HTTPS server is refused. Empty otherwise.
inline std::string PlatformCurlMissingAuthorities(CURL* easy, CURLcode result, const char* trustFile) {
	if (result != CURLE_PEER_FAILED_VERIFICATION && result != CURLE_SSL_CACERT_BADFILE) return std::string();
	const char* file = trustFile && *trustFile ? trustFile : nullptr;
	char* builtIn = nullptr;
	if (!file && easy && PlatformCurl()->easy_getinfo(easy, CURLINFO_CAINFO, &builtIn) == CURLE_OK) file = builtIn;
	if (!file || access(file, R_OK) == 0) return std::string();
	return std::string("no certificate authorities are installed at ") + file +
		(trustFile && *trustFile ? "" : " (Debian's ca-certificates puts them there)");
}

#endif
