#ifndef KIVO_HTTP_TASK_CURL_H
#define KIVO_HTTP_TASK_CURL_H

#include "kivo-http-client/KIVOHttpTaskBase.h"
#include "qx-util/streams/QXByteStream.h"
#include "qx-util/streams/QXMemStream.h"

#include <curl/curl.h>

#include <functional>

class KIVOUrlMgrCurl;

// The HTTP task over one libcurl easy handle, made once and reused for
// every transfer of the task. Asynchronous transfers run on the context's
// KIVOUrlMgrCurl, advanced by the simulation update on the main thread.
class KIVOHttpTaskCurl : public KIVOHttpTaskBase {
public:
	// one formatted request header line with its terminating zero
	static constexpr uint32_t MAX_HEADER_LENGTH = 1024;
	static constexpr uint32_t DEFAULT_CONNECT_TIMEOUT = 10;
	// A lower-case content-length line pre-sizes the response bytes only up
	// to this many: a server cannot make us allocate whatever it announces.
	static constexpr uint32_t MAX_PRESIZED_LENGTH = 16u << 20;
	static constexpr long MAX_REDIRECTS = 10;

	KIVOHttpTaskCurl();
	~KIVOHttpTaskCurl() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOHttpTaskCurl"; }
	static void RegisterLuaType();

	void BeginAsync() override;
	void RunBlocking() override;
	void ResetTransfer() override;
	void SetRequestBody(const void* bytes, size_t size) override;
	void SetCookieFile(const char* path) override;
	void SetCookieJar(const char* path) override;
	void SetFailOnHttpError(bool flag) override;
	void SetRequestUrl(const char* url) override;
	void SetUserAgentText(const char* text) override;
	void SetHttpVerb(uint32_t verb) override;
	void SetVerboseLog(bool flag) override;

	// The certificate authorities trusted for HTTPS in place of the
	// system's. Peer and host verification stay on whatever is set.
	void SetCaFile(const char* path);

	// Stores the response of the transfer that ended with the result and
	// completes the task. Anything but success (or an HTTP error status
	// while fail-on-error is on) completes it as failed: response code 0.
	void CompleteCurlTransfer(CURLcode result);

	CURL* GetEasyHandle() const { return mEasyHandle; }
	const STLString& GetUrl() const { return mUrl; }

	static size_t OnHeaderLine(char* bytes, size_t size, size_t count, void* userData);
	static size_t OnWriteData(char* bytes, size_t size, size_t count, void* userData);
	static int OnProgress(void* userData, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
		curl_off_t uploaded);
	static int OnDebugText(CURL* handle, curl_infotype type, char* text, size_t size, void* userData);

private:
	friend class KIVOUrlMgrCurl;

	enum class Target {
		NONE,
		MEMORY,
		PRESIZED,
		SCRIPT,
	};

	// Runs a setting of the easy handle now, or once the transfer in flight
	// has ended.
	void Configure(std::function<void()> setting);
	void ApplyDeferredSettings();
	void ApplyVerb(uint32_t verb);
	void ClearTransfer();
	void EnsureEasyHandle();
	// Readies the handle for one transfer; false when it cannot run.
	bool Prepare();
	// Formats the request headers into the header list; lines that do not
	// fit or would break the request apart are left out with a log line.
	void BuildHeaderList();
	void PresizeResponse(uint32_t length);
	void WriteBody(const char* bytes, uint32_t size);
	// Moves what the pre-sized stream took into the memory stream, which
	// then takes the rest of the body.
	void SpillPresized();
	// The stream that receives body bytes before any content-length line.
	Target BaseTarget();

	template <typename T>
	void SetOption(CURLoption option, T value);
	void ApplyBody();

	STLString mUrl;
	// the authorities' file a script named; empty: libcurl's own
	STLString mTrustFile;
	uint32_t mConnectTimeout = DEFAULT_CONNECT_TIMEOUT;
	CURL* mEasyHandle = nullptr;
	curl_slist* mHeaderList = nullptr;
	STLArray<uint8_t> mBody;
	// A body was set: a verb that carries one hands it to libcurl again.
	bool mHasBody = false;
	// Bodies replaced while a transfer was reading one in place: kept until
	// that transfer has ended.
	STLArray<STLArray<uint8_t>> mRetiredBodies;
	// settings made while a transfer was in flight, in the order made
	STLArray<std::function<void()>> mDeferredSettings;
	QXMemStream mMemStream;
	QXByteStream mPresizedStream;
	Target mTarget = Target::NONE;
	// the manager whose multi handle runs this task's transfer
	KIVOUrlMgrCurl* mManager = nullptr;
};

#endif
