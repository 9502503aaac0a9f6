/*
 * Carries out a script's HTTP request through the platform's URL connection, in the background or
 * on the calling thread. Setters only store values, and BuildRequest turns them into a request
 * when a transfer starts. An asynchronous start attaches the task to the manager before queueing
 * the connection's start on the main queue; StoreResponse and ReceiveBytes then take in what
 * arrives. Both ways end in CompleteNSURLTransfer, which publishes the body and runs the shared
 * completion.
 */
#include "kivo-http-client/KIVOHttpTaskNSURL.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOStream.h"
#include "kivo-http-client/KIVOHttpTaskNSURLDelegate.h"
#include "kivo-http-client/KIVOUrlMgrNSURL.h"
#include "platform/url/PlatformMainQueue.h"
#include "platform/url/PlatformURLConnection.h"
#include "platform/url/PlatformURLRequest.h"

#include <climits>

namespace {

// Indexed by the HTTP_ verb values, so the order must match that enum: HTTP_PUT is 3 and picks
// "PUT".
const char* const kVerbMethods[] = {"GET", "HEAD", "POST", "PUT", "DELETE"};

} // namespace

KIVOHttpTaskNSURL::KIVOHttpTaskNSURL() {
	RTTIBase::SimpleRTTI<KIVOHttpTaskBase>(this);
	ResetTransfer();
	mDelegate = std::make_shared<KIVOHttpTaskNSURLDelegate>();
}

KIVOHttpTaskNSURL::~KIVOHttpTaskNSURL() {
	// the script runtime may close while a transfer is running
	if (mManager) mManager->DetachTask(*this);
	ClearTransfer();
}

KIVOLuaClass* KIVOHttpTaskNSURL::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOHttpTaskNSURL>::Get();
}

void KIVOHttpTaskNSURL::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOHttpTaskNSURL>::Get()->FinishRegistration();
}

void KIVOHttpTaskNSURL::ResetTransfer() {
	mBody.clear();
	ClearTransfer();
}

// Verb, request headers and timeout survive this; only the URL, the body and the state of the last
// transfer go.
void KIVOHttpTaskNSURL::ClearTransfer() {
	mUrl.clear();
	mBody.clear();
	mMemStream.Clear();
	mResponseBytes.Clear();
	mResponseHeaders.clear();
	mResponseCode = 0;
	mTarget = Target::NONE;
	CancelConnection();
	mRequest.reset();
}

void KIVOHttpTaskNSURL::CancelConnection() {
	if (!mConnection) return;
	mConnection->Cancel();
	mConnection.reset();
}

// Looked up for each write, so a script stream that has gone yields null and the bytes are
// dropped.
QXStream* KIVOHttpTaskNSURL::TargetStream() {
	switch (mTarget) {
	case Target::MEMORY: return &mMemStream;
	case Target::SCRIPT: {
		KIVOStream* stream = GetTargetStream();
		return stream ? stream->GetQXStream() : nullptr;
	}
	case Target::NONE: break;
	}
	return nullptr;
}

void KIVOHttpTaskNSURL::BuildRequest() {
	mTarget = GetTargetStream() ? Target::SCRIPT : Target::MEMORY;
	mRequest = std::make_shared<PlatformURLRequest>(mUrl.c_str(), PlatformURLRequest::RELOAD_IGNORING_LOCAL_CACHE_DATA,
		static_cast<double>(mTimeout));
	// A verb outside the table, such as 5, leaves the request's method unset here.
	if (mVerb < sizeof(kVerbMethods) / sizeof(kVerbMethods[0])) mRequest->SetMethod(kVerbMethods[mVerb]);
	for (const auto& header : mRequestHeaders) mRequest->AddValue(header.second.c_str(), header.first.c_str());
	// a body goes with one request only
	if (!mBody.empty()) {
		mRequest->SetBody(mBody.data(), mBody.size());
		mBody.clear();
	}
}

void KIVOHttpTaskNSURL::BeginAsync() {
	// A second start would replace the connection and request still in use.
	if (IsInFlight()) return;
	KIVOUrlMgrNSURL* manager = KIVOUrlMgrNSURL::Get();
	mConnection = PlatformURLConnection::Create();
	BuildRequest();
	if (!mConnection) {
		PlatformURLError error;
		error.code = PlatformURLError::CANNOT_CREATE_CONNECTION;
		error.description = "The connection could not be created.";
		error.userInfo = "{reason = the loader is out of resources}";
		KIVOHttpTaskNSURLDelegate::PrintError(error);
		manager->AttachFailedStart(*this);
		return;
	}
	// latched and reachable from its connection before any event can come
	manager->AttachTask(*this);
	// The queued start may run after the task has let go of these objects, so it holds its own
	// references and never touches the task.
	std::shared_ptr<PlatformURLConnection> connection = mConnection;
	std::shared_ptr<PlatformURLRequest> request = mRequest;
	std::shared_ptr<KIVOHttpTaskNSURLDelegate> delegate = mDelegate;
	PlatformMainQueue::Dispatch([connection, request, delegate] { connection->Start(*request, delegate); });
}

void KIVOHttpTaskNSURL::RunBlocking() {
	if (IsInFlight()) return;
	BuildRequest();
	std::vector<uint8_t> data;
	PlatformURLResponse response;
	PlatformURLError error;
	const bool loaded = PlatformURLConnection::SendSynchronousRequest(*mRequest, data, response, error);
	mResponseCode = response.statusCode;
	if (loaded) {
		if (!data.empty()) WriteReceivedBytes(data.data(), data.size(), 1);
	} else {
		KIVOHttpTaskNSURLDelegate::PrintError(error);
	}
	CompleteNSURLTransfer(!loaded);
}

size_t KIVOHttpTaskNSURL::WriteReceivedBytes(const void* bytes, size_t size, size_t count) {
	const size_t total = size * count;
	QXStream* target = TargetStream();
	if (!target) return total;
	const uint8_t* at = static_cast<const uint8_t*>(bytes);
	// WriteBytes takes a 32-bit count, so larger blocks are split: 5368709120 bytes go as
	// 4294967295 and then 1073741825.
	for (size_t left = total; left > 0;) {
		const uint32_t piece = left > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(left);
		target->WriteBytes(at, piece);
		at += piece;
		left -= piece;
	}
	return total;
}

void KIVOHttpTaskNSURL::StoreResponse(uint32_t status, const std::vector<PlatformURLResponse::HeaderField>& headers, int32_t expected) {
	mResponseCode = status;
	mExpectedLength = static_cast<float>(expected);
	// A repeated name keeps its last value here, whereas AddResponseHeader joins them with commas.
	for (const PlatformURLResponse::HeaderField& field : headers) mResponseHeaders[field.name] = field.value;
}

void KIVOHttpTaskNSURL::ReceiveBytes(const uint8_t* bytes, size_t length) {
	mReceived += static_cast<float>(length);
	// an unknown length (-1) makes this the negated count, as scripts saw it
	mProgress = mReceived / mExpectedLength;
	WriteReceivedBytes(bytes, length, 1);
}

void KIVOHttpTaskNSURL::CompleteNSURLTransfer(bool failed) {
	// a failed transfer never reads as a response, whatever status came first
	if (failed) mResponseCode = 0;
	if (mTarget == Target::MEMORY) {
		const uint32_t length = mMemStream.GetLength();
		if (length && mResponseBytes.Init(length)) {
			// Writing left the cursor at the end, so it is rewound before the copy. A failed
			// transfer's partial body is copied too.
			mMemStream.SetCursor(0);
			mMemStream.ReadBytes(mResponseBytes.Data(), length);
		}
		mMemStream.Clear();
	}
	mConnection.reset();
	mRequest.reset();
	// Must stay last: the script's callback may start the task again, and the resets above would
	// then destroy the new connection and request.
	CompleteRequest();
}

void KIVOHttpTaskNSURL::SetRequestBody(const void* bytes, size_t size) {
	const uint8_t* first = static_cast<const uint8_t*>(bytes);
	// A null pointer gives an empty body whatever the size says.
	mBody.assign(first, first + (first ? size : 0));
}

void KIVOHttpTaskNSURL::SetRequestUrl(const char* url) {
	mUrl = url ? url : "";
}

void KIVOHttpTaskNSURL::SetHttpVerb(uint32_t verb) {
	mVerb = verb;
}
