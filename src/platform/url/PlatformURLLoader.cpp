/*
 * Drives the running transfers on one multi handle and turns their progress into events. Attach
 * puts a transfer on the handle and in the running map; Perform moves the bytes, during which
 * connections queue their data, then takes finished transfers off and queues how they ended.
 * DeliverEvents makes the delegate calls afterwards, outside libcurl's callbacks. The map and the
 * events hold shared references, so a connection lives at least until its last event is delivered
 * or dropped.
 */
#include "platform/url/PlatformURLLoader.h"

#include "platform/curl/PlatformCurl.h"
#include "platform/url/PlatformURLConnection.h"

PlatformURLLoader& PlatformURLLoader::Get() {
	static PlatformURLLoader loader;
	return loader;
}

PlatformURLLoader::~PlatformURLLoader() {
	// Each easy handle comes off before the multi handle is cleaned up, the order libcurl asks
	// for; clearing mAttached keeps a connection that outlives the loader from being detached
	// again.
	for (auto& running : mRunning) {
		PlatformCurl()->multi_remove_handle(mMulti, running.first);
		running.second->mAttached = false;
	}
	mRunning.clear();
	mEvents.clear();
	if (mMulti) PlatformCurl()->multi_cleanup(mMulti);
}

bool PlatformURLLoader::Attach(const std::shared_ptr<PlatformURLConnection>& connection) {
	// made by the first transfer, not with the loader, which every game's
	// loop asks for: a game that loads nothing never loads libcurl. A
	// connection holds an easy handle only when libcurl is loaded.
	CURL* easy = connection->mTransfer.Easy();
	if (!mMulti) mMulti = PlatformCurl()->multi_init();
	if (!mMulti || PlatformCurl()->multi_add_handle(mMulti, easy) != CURLM_OK) return false;
	// Entered only once libcurl has taken the handle, so the map, mAttached and the multi handle
	// agree.
	mRunning[easy] = connection;
	connection->mAttached = true;
	return true;
}

void PlatformURLLoader::Detach(PlatformURLConnection& connection) {
	if (!connection.mAttached) return;
	CURL* easy = connection.mTransfer.Easy();
	PlatformCurl()->multi_remove_handle(mMulti, easy);
	connection.mAttached = false;
	// Comes last, since erasing may drop the final reference to the connection.
	mRunning.erase(easy);
}

void PlatformURLLoader::QueueResponse(const std::shared_ptr<PlatformURLConnection>& connection, const PlatformURLResponse& response) {
	Event event{Event::RESPONSE, connection, response, {}, {}};
	mEvents.push_back(std::move(event));
}

void PlatformURLLoader::QueueData(const std::shared_ptr<PlatformURLConnection>& connection, const uint8_t* bytes, size_t length) {
	// Copied because libcurl's buffer is valid only during the callback, while the event waits for
	// delivery.
	Event event{Event::DATA, connection, {}, std::vector<uint8_t>(bytes, bytes + length), {}};
	mEvents.push_back(std::move(event));
}

void PlatformURLLoader::QueueFinish(const std::shared_ptr<PlatformURLConnection>& connection) {
	Event event{Event::FINISH, connection, {}, {}, {}};
	mEvents.push_back(std::move(event));
}

void PlatformURLLoader::QueueFailure(const std::shared_ptr<PlatformURLConnection>& connection, const PlatformURLError& error) {
	Event event{Event::FAILURE, connection, {}, {}, error};
	mEvents.push_back(std::move(event));
}

void PlatformURLLoader::Perform(int waitMilliseconds) {
	// Also keeps a null multi handle from being used: an entry exists only after mMulti was made.
	if (mRunning.empty()) return;
	const CurlModule* curl = PlatformCurl();
	if (waitMilliseconds > 0) curl->multi_poll(mMulti, nullptr, 0, waitMilliseconds, nullptr);
	int stillRunning = 0;
	while (curl->multi_perform(mMulti, &stillRunning) == CURLM_CALL_MULTI_PERFORM) {
	}
	int messagesLeft = 0;
	while (CURLMsg* message = curl->multi_info_read(mMulti, &messagesLeft)) {
		if (message->msg != CURLMSG_DONE) continue;
		auto found = mRunning.find(message->easy_handle);
		if (found == mRunning.end()) continue;
		// the message is gone once its handle leaves the multi handle
		const CURLcode result = message->data.result;
		// A copy, since Detach erases the map entry that found points to.
		std::shared_ptr<PlatformURLConnection> connection = found->second;
		Detach(*connection);
		Ended(connection, result);
	}
}

void PlatformURLLoader::Ended(const std::shared_ptr<PlatformURLConnection>& connection, CURLcode result) {
	// a response whose redirection was refused for the limit is not the
	// load's response
	if (!connection->mResponseReported && connection->mTransfer.HasResponse() && result != CURLE_TOO_MANY_REDIRECTS) {
		// Reached when no body byte came, so the response still precedes the finish or failure.
		connection->mResponseReported = true;
		QueueResponse(connection, connection->mTransfer.Response());
	}
	if (result == CURLE_OK) {
		QueueFinish(connection);
	} else {
		QueueFailure(connection, connection->mTransfer.ErrorFor(result));
	}
}

void PlatformURLLoader::DeliverEvents() {
	std::vector<Event> events;
	events.swap(mEvents);
	for (Event& event : events) {
		PlatformURLConnection& connection = *event.connection;
		// Checked for each event: a delegate that cancels at the response gets none of the data
		// queued behind it.
		if (connection.mState != PlatformURLConnection::LOADING) continue;
		// the delegate may cancel its connection, which releases it
		std::shared_ptr<PlatformURLConnectionDelegate> delegate = connection.mDelegate;
		if (!delegate) continue;
		switch (event.kind) {
		case Event::RESPONSE:
			delegate->DidReceiveResponse(connection, event.response);
			break;
		case Event::DATA:
			delegate->DidReceiveData(connection, event.data.data(), event.data.size());
			break;
		case Event::FINISH:
			// Settled before the call, so a Cancel from inside the report does nothing.
			connection.mState = PlatformURLConnection::ENDED;
			connection.mDelegate.reset();
			delegate->DidFinishLoading(connection);
			break;
		case Event::FAILURE:
			connection.mState = PlatformURLConnection::ENDED;
			connection.mDelegate.reset();
			delegate->DidFailWithError(connection, event.error);
			break;
		}
	}
}
