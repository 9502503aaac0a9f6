#ifndef KIVO_HTTP_TASK_NSURL_DELEGATE_H
#define KIVO_HTTP_TASK_NSURL_DELEGATE_H

#include "platform/url/PlatformURLConnectionDelegate.h"

// The platform connection's delegate of a KIVOHttpTaskNSURL. It keeps no
// state: each event goes to the current context's KIVOUrlMgrNSURL, which
// finds the task by its connection. Events of a connection the manager no
// longer knows (its task or context gone) are dropped.
class KIVOHttpTaskNSURLDelegate : public PlatformURLConnectionDelegate {
public:
	void DidReceiveResponse(PlatformURLConnection& connection, const PlatformURLResponse& response) override;
	void DidReceiveData(PlatformURLConnection& connection, const uint8_t* bytes, size_t length) override;
	void DidFailWithError(PlatformURLConnection& connection, const PlatformURLError& error) override;
	void DidFinishLoading(PlatformURLConnection& connection) override;

	// The platform's log line for a failed load: the error and its details.
	static void PrintError(const PlatformURLError& error);
};

#endif
