#ifndef PLATFORM_URL_CONNECTION_H
#define PLATFORM_URL_CONNECTION_H

#include "platform/url/PlatformURLConnectionDelegate.h"
#include "platform/url/PlatformURLTransfer.h"

#include <memory>
#include <vector>

class PlatformURLRequest;

// One asynchronous load. Made unstarted, then started with a request and a
// delegate; it loads while the main queue runs (PlatformMainQueue) and
// reports to its delegate there, never inside Start. The loader keeps a
// started connection and its delegate alive until the load has ended and
// been reported, or the connection is cancelled. Main thread only.
class PlatformURLConnection : public std::enable_shared_from_this<PlatformURLConnection> {
public:
	enum State {
		CREATED,
		LOADING,
		// the finish or the failure has been reported
		ENDED,
		CANCELLED,
	};

	// null when the loader cannot make one (out of resources)
	static std::shared_ptr<PlatformURLConnection> Create();

	// Starts the load; a request without a URL fails (reported like any
	// failure). A connection starts once: later calls do nothing.
	void Start(const PlatformURLRequest& request, std::shared_ptr<PlatformURLConnectionDelegate> delegate);
	// Stops the load; nothing more reaches the delegate, which is released.
	// An unstarted connection will not start.
	void Cancel();
	State GetState() const { return mState; }

	// Loads the request on the calling thread until it ends. True when it
	// ended without error; data then holds the body. The response is that
	// of the last HTTP response received (status 0 when none came); the
	// error is set when it failed.
	static bool SendSynchronousRequest(const PlatformURLRequest& request, std::vector<uint8_t>& data,
		PlatformURLResponse& response, PlatformURLError& error);

	// The certificate authorities trusted in place of the system's, as on a
	// device with an installed profile (tests trust their own server's);
	// null or empty goes back to the system's. Verification stays on.
	static void SetTrustStore(const char* caFile);

	// Test seam: the next count calls of Create fail as when the loader is
	// out of resources.
	static void FailNextCreations(uint32_t count);

	PlatformURLConnection(const PlatformURLConnection&) = delete;
	PlatformURLConnection& operator=(const PlatformURLConnection&) = delete;

private:
	friend class PlatformURLLoader;

	PlatformURLConnection() = default;

	PlatformURLTransfer mTransfer;
	std::shared_ptr<PlatformURLConnectionDelegate> mDelegate;
	State mState = CREATED;
	// the easy handle is on the loader's multi handle
	bool mAttached = false;
	bool mResponseReported = false;
};

#endif
