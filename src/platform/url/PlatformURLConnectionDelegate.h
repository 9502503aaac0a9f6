#ifndef PLATFORM_URL_CONNECTION_DELEGATE_H
#define PLATFORM_URL_CONNECTION_DELEGATE_H

#include "platform/url/PlatformURLError.h"
#include "platform/url/PlatformURLResponse.h"

#include <cstddef>
#include <cstdint>

class PlatformURLConnection;

// What a connection reports, on the main thread, while the main queue runs.
// In order: the response (once, before any body byte; redirections the
// loader followed are not reported), body blocks as they arrive, then
// exactly one of the finish or the failure. The server's certificate chain
// and host name are verified by the loader; a refused certificate is a
// failure.
class PlatformURLConnectionDelegate {
public:
	virtual ~PlatformURLConnectionDelegate() = default;
	virtual void DidReceiveResponse(PlatformURLConnection& connection, const PlatformURLResponse& response) = 0;
	virtual void DidReceiveData(PlatformURLConnection& connection, const uint8_t* bytes, size_t length) = 0;
	virtual void DidFailWithError(PlatformURLConnection& connection, const PlatformURLError& error) = 0;
	virtual void DidFinishLoading(PlatformURLConnection& connection) = 0;
};

#endif
