#ifndef PLATFORM_URL_ERROR_H
#define PLATFORM_URL_ERROR_H

#include <string>

// Why a load failed: a code, a short description and the details the
// platform logs with it (the URL, without any user name or password, and
// the transport's own reason).
struct PlatformURLError {
	enum Code : int {
		NONE = 0,
		UNKNOWN,
		CANCELLED,
		BAD_URL,
		UNSUPPORTED_URL,
		CANNOT_FIND_HOST,
		CANNOT_CONNECT_TO_HOST,
		TIMED_OUT,
		NETWORK_CONNECTION_LOST,
		TOO_MANY_REDIRECTS,
		SECURE_CONNECTION_FAILED,
		SERVER_CERTIFICATE_UNTRUSTED,
		CANNOT_CREATE_CONNECTION,
	};

	Code code = NONE;
	std::string description;
	std::string userInfo;
};

#endif
