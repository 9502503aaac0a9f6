#ifndef PLATFORM_URL_TRANSFER_H
#define PLATFORM_URL_TRANSFER_H

#include "platform/url/PlatformURLError.h"
#include "platform/url/PlatformURLResponse.h"

#include <curl/curl.h>

#include <functional>

class PlatformURLRequest;

// One libcurl easy handle set up the way the platform loads a request:
// http and https only, redirections followed up to a limit, certificates
// and host names verified, no signals. Parses the header lines of each
// response into the response the loader reports. Used by connections (on
// the loader's multi handle) and by blocking requests.
class PlatformURLTransfer {
public:
	// Receives the body bytes of the final response.
	using BodySink = std::function<void(const uint8_t* bytes, size_t length)>;

	static constexpr long kMaxRedirections = 16;

	PlatformURLTransfer();
	~PlatformURLTransfer();
	PlatformURLTransfer(const PlatformURLTransfer&) = delete;
	PlatformURLTransfer& operator=(const PlatformURLTransfer&) = delete;

	bool IsReady() const { return mEasy != nullptr; }
	CURL* Easy() const { return mEasy; }

	// Sets the handle up for the request (the request need not outlive the
	// transfer). False when libcurl refused an option.
	bool Configure(const PlatformURLRequest& request, BodySink sink);

	// Whether the header block of a response has been received in full;
	// Response is that of the latest one.
	bool HasResponse() const { return mResponseComplete; }
	const PlatformURLResponse& Response() const { return mResponse; }

	static void SetTrustStore(const char* caFile);

	PlatformURLError ErrorFor(CURLcode result) const;
	static PlatformURLError MakeError(PlatformURLError::Code code, const std::string& url, const char* reason);

private:
	static size_t OnHeaderLine(char* bytes, size_t size, size_t count, void* transfer);
	static size_t OnBody(char* bytes, size_t size, size_t count, void* transfer);
	void ReadHeaderLine(const char* line, size_t length);

	CURL* mEasy = nullptr;
	curl_slist* mHeaderLines = nullptr;
	std::string mURL;
	BodySink mSink;
	PlatformURLResponse mResponse;
	bool mResponseComplete = false;
	char mErrorText[CURL_ERROR_SIZE] = {};
};

#endif
