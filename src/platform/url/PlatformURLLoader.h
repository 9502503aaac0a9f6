#ifndef PLATFORM_URL_LOADER_H
#define PLATFORM_URL_LOADER_H

#include "platform/url/PlatformURLError.h"
#include "platform/url/PlatformURLResponse.h"

#include <curl/curl.h>

#include <map>
#include <memory>
#include <vector>

class PlatformURLConnection;

// The process's URL loading machinery behind the connections: one libcurl
// multi handle for every running load and the queue of events waiting for
// the main thread. Driven by the main queue; main thread only.
class PlatformURLLoader {
public:
	static PlatformURLLoader& Get();

	~PlatformURLLoader();

	bool Attach(const std::shared_ptr<PlatformURLConnection>& connection);
	void Detach(PlatformURLConnection& connection);

	void QueueResponse(const std::shared_ptr<PlatformURLConnection>& connection, const PlatformURLResponse& response);
	void QueueData(const std::shared_ptr<PlatformURLConnection>& connection, const uint8_t* bytes, size_t length);
	void QueueFinish(const std::shared_ptr<PlatformURLConnection>& connection);
	void QueueFailure(const std::shared_ptr<PlatformURLConnection>& connection, const PlatformURLError& error);

	// Does the network work that is possible now, waiting up to
	// waitMilliseconds for activity when asked; queues the events.
	void Perform(int waitMilliseconds);
	// Hands the queued events to the delegates of the connections that are
	// still loading. Events queued meanwhile wait for the next call.
	void DeliverEvents();

	bool HasRunningLoads() const { return !mRunning.empty(); }
	bool HasEvents() const { return !mEvents.empty(); }

private:
	struct Event {
		enum Kind { RESPONSE, DATA, FINISH, FAILURE };
		Kind kind;
		std::shared_ptr<PlatformURLConnection> connection;
		PlatformURLResponse response;
		std::vector<uint8_t> data;
		PlatformURLError error;
	};

	PlatformURLLoader() = default;
	void Ended(const std::shared_ptr<PlatformURLConnection>& connection, CURLcode result);

	CURLM* mMulti = nullptr;
	std::map<CURL*, std::shared_ptr<PlatformURLConnection>> mRunning;
	std::vector<Event> mEvents;
};

#endif
