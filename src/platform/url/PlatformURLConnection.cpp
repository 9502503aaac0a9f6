/*
 * Loads a request either through the shared loader or, synchronously, on the calling thread. Start
 * gives the loader a configured transfer whose body callback queues events; failures found before
 * it runs go through the same queue, so the delegate never hears of them inside Start. The
 * synchronous path has a transfer of its own and fills the caller's outputs directly.
 */
#include "platform/url/PlatformURLConnection.h"

#include "platform/curl/PlatformCurl.h"
#include "platform/url/PlatformURLLoader.h"
#include "platform/url/PlatformURLRequest.h"

namespace {

uint32_t sFailingCreations = 0;

const char* const kNotAURL = "the request has no URL";
const char* const kRefusedOption = "the transport refused the request's settings";

} // namespace

std::shared_ptr<PlatformURLConnection> PlatformURLConnection::Create() {
	// Counts down one per call: after FailNextCreations(2), two calls return null and the third
	// goes on as usual.
	if (sFailingCreations) {
		--sFailingCreations;
		return nullptr;
	}
	std::shared_ptr<PlatformURLConnection> connection(new PlatformURLConnection());
	if (!connection->mTransfer.IsReady()) return nullptr;
	return connection;
}

void PlatformURLConnection::SetTrustStore(const char* caFile) {
	PlatformURLTransfer::SetTrustStore(caFile);
}

void PlatformURLConnection::FailNextCreations(uint32_t count) {
	sFailingCreations = count;
}

void PlatformURLConnection::Start(const PlatformURLRequest& request, std::shared_ptr<PlatformURLConnectionDelegate> delegate) {
	if (mState != CREATED) return;
	mState = LOADING;
	mDelegate = std::move(delegate);

	std::shared_ptr<PlatformURLConnection> self = shared_from_this();
	PlatformURLLoader& loader = PlatformURLLoader::Get();
	if (!request.HasURL()) {
		loader.QueueFailure(self, PlatformURLTransfer::MakeError(PlatformURLError::BAD_URL, request.URL(), kNotAURL));
		return;
	}
	// The callback captures this and not a shared pointer: the transfer is a member, so an owning
	// capture kept in it would keep the connection alive through itself.
	const bool configured = mTransfer.Configure(request, [this](const uint8_t* bytes, size_t length) {
		PlatformURLLoader& loader = PlatformURLLoader::Get();
		std::shared_ptr<PlatformURLConnection> self = shared_from_this();
		// Queued ahead of the first bytes to keep the delegate's order; a load without a body gets
		// its response from the loader when it ends.
		if (!mResponseReported && mTransfer.HasResponse()) {
			mResponseReported = true;
			loader.QueueResponse(self, mTransfer.Response());
		}
		loader.QueueData(self, bytes, length);
	});
	if (!configured) {
		loader.QueueFailure(self, PlatformURLTransfer::MakeError(PlatformURLError::UNKNOWN, request.URL(), kRefusedOption));
		return;
	}
	if (!loader.Attach(self)) {
		loader.QueueFailure(self,
			PlatformURLTransfer::MakeError(PlatformURLError::CANNOT_CREATE_CONNECTION, request.URL(), "the loader is out of resources"));
	}
}

void PlatformURLConnection::Cancel() {
	if (mState == ENDED || mState == CANCELLED) return;
	// the loader may hold the last reference
	std::shared_ptr<PlatformURLConnection> keepAlive = shared_from_this();
	if (mAttached) PlatformURLLoader::Get().Detach(*this);
	// Events already queued for this connection stay in the loader's queue; delivery drops them
	// because the state is no longer LOADING.
	mState = CANCELLED;
	mDelegate.reset();
}

bool PlatformURLConnection::SendSynchronousRequest(const PlatformURLRequest& request, std::vector<uint8_t>& data,
	PlatformURLResponse& response, PlatformURLError& error) {
	data.clear();
	response = PlatformURLResponse();
	error = PlatformURLError();
	if (!request.HasURL()) {
		error = PlatformURLTransfer::MakeError(PlatformURLError::BAD_URL, request.URL(), kNotAURL);
		return false;
	}
	PlatformURLTransfer transfer;
	if (!transfer.IsReady()) {
		error = PlatformURLTransfer::MakeError(PlatformURLError::CANNOT_CREATE_CONNECTION, request.URL(), "out of resources");
		return false;
	}
	if (!transfer.Configure(request, [&data](const uint8_t* bytes, size_t length) { data.insert(data.end(), bytes, bytes + length); })) {
		error = PlatformURLTransfer::MakeError(PlatformURLError::UNKNOWN, request.URL(), kRefusedOption);
		return false;
	}
	const CURLcode result = PlatformCurl()->easy_perform(transfer.Easy());
	if (transfer.HasResponse() && result != CURLE_TOO_MANY_REDIRECTS) response = transfer.Response();
	if (result == CURLE_OK) return true;
	error = transfer.ErrorFor(result);
	// A failure part way leaves no partial body, though the response may stay filled in.
	data.clear();
	return false;
}
