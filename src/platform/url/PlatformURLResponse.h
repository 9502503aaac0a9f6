#ifndef PLATFORM_URL_RESPONSE_H
#define PLATFORM_URL_RESPONSE_H

#include <cstdint>
#include <string>
#include <vector>

// The HTTP response a request ended with, after the redirections the loader
// followed: status, header fields and the body length the server announced.
struct PlatformURLResponse {
	struct HeaderField {
		std::string name;
		std::string value;
	};

	// the URL the response came from
	std::string url;
	uint32_t statusCode = 0;
	// one entry per field name, names compared without regard to case and
	// spelt as first received; repeated fields are joined with ", "
	std::vector<HeaderField> headerFields;
	// -1 when the response did not say
	int64_t expectedContentLength = -1;
};

#endif
