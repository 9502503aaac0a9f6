#ifndef KIVO_HTTP_TASK_NSURL_H
#define KIVO_HTTP_TASK_NSURL_H

#include "kivo-http-client/KIVOHttpTaskBase.h"
#include "platform/url/PlatformURLResponse.h"
#include "qx-util/streams/QXMemStream.h"

#include <memory>
#include <vector>

class KIVOHttpTaskNSURLDelegate;
class KIVOUrlMgrNSURL;
class PlatformURLConnection;
class PlatformURLRequest;
class QXStream;

// The HTTP task over the platform's URL loading: a request built anew for
// each transfer, asynchronous transfers on a platform connection that the
// context's KIVOUrlMgrNSURL maps back to the task, blocking ones through
// the platform's synchronous request. Redirections are always followed; the
// cookie files, fail-on-error, the user agent and verbose output are
// accepted and ignored.
class KIVOHttpTaskNSURL : public KIVOHttpTaskBase {
public:
	KIVOHttpTaskNSURL();
	~KIVOHttpTaskNSURL() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOHttpTaskNSURL"; }
	static void RegisterLuaType();

	void BeginAsync() override;
	void RunBlocking() override;
	void ResetTransfer() override;
	void SetRequestBody(const void* bytes, size_t size) override;
	void SetRequestUrl(const char* url) override;
	void SetHttpVerb(uint32_t verb) override;

	// Writes size × count received bytes to the target; returns size × count.
	size_t WriteReceivedBytes(const void* bytes, size_t size, size_t count);
	// Stores the body, releases the connection and the request and completes
	// the task. A failed transfer completes with response code 0.
	void CompleteNSURLTransfer(bool failed);

	PlatformURLConnection* GetConnection() const { return mConnection.get(); }
	const STLString& GetUrl() const { return mUrl; }
	uint32_t GetVerb() const { return mVerb; }
	float GetReceived() const { return mReceived; }

private:
	friend class KIVOUrlMgrNSURL;

	enum class Target {
		NONE,
		MEMORY,
		SCRIPT,
	};

	void ClearTransfer();
	void BuildRequest();
	// The stream received bytes go to now. A script stream is asked for its
	// low-level stream at each write: the script may close it or set
	// another stream while the transfer runs.
	QXStream* TargetStream();
	// from the manager, while a connection runs
	void StoreResponse(uint32_t status, const std::vector<PlatformURLResponse::HeaderField>& headers, int32_t expected);
	void ReceiveBytes(const uint8_t* bytes, size_t length);
	void CancelConnection();

	STLString mUrl;
	uint32_t mVerb = HTTP_GET;
	std::shared_ptr<PlatformURLConnection> mConnection;
	float mExpectedLength = 0.0f;
	float mReceived = 0.0f;
	std::shared_ptr<KIVOHttpTaskNSURLDelegate> mDelegate;
	STLArray<uint8_t> mBody;
	QXMemStream mMemStream;
	Target mTarget = Target::NONE;
	std::shared_ptr<PlatformURLRequest> mRequest;
	// the manager that maps this task's connection (or its failed start)
	KIVOUrlMgrNSURL* mManager = nullptr;
};

#endif
