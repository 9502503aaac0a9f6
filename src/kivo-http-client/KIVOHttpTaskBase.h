#ifndef KIVO_HTTP_TASK_BASE_H
#define KIVO_HTTP_TASK_BASE_H

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRef.h"
#include "kivo-core/KIVOLuaSharedPtr.h"
#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/containers/STLContainers.h"
#include "qx-util/streams/STLString.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class KIVOStream;

// The script-visible HTTP request: its configuration, its response and the
// completion shared by every back end. A back end does the transfer and
// calls CompleteRequest when it has ended, successfully or not.
class KIVOHttpTaskBase : public virtual KIVOLuaObject {
public:
	enum : uint32_t {
		HTTP_GET = 0,
		HTTP_HEAD = 1,
		HTTP_POST = 2,
		HTTP_PUT = 3,
		HTTP_DELETE = 4,
	};

	static constexpr uint32_t DEFAULT_TIMEOUT = 15;
	// neutral on purpose: it names no product and no address
	static constexpr const char* DEFAULT_AGENT_TEXT = "HttpTask/1.0";

	KIVOHttpTaskBase();
	~KIVOHttpTaskBase() override;

	virtual void CopyResponseBytes(void* buffer, size_t size);
	// Start the transfer and return at once; the back end's manager
	// latches the task and completes it later on the main thread.
	virtual void BeginAsync() = 0;
	// The whole transfer on the calling thread, completed before returning.
	virtual void RunBlocking() = 0;
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	virtual void ResetTransfer() = 0;
	// The bytes are copied; the caller's memory is not used afterwards.
	virtual void SetRequestBody(const void* bytes, size_t size) = 0;
	virtual void SetRequestUrl(const char* url) = 0;
	virtual void SetHttpVerb(uint32_t verb) = 0;
	// Settings a back end may not have: one without them accepts and ignores
	// them, so scripts run unchanged on either.
	virtual void SetCookieFile(const char*) {}
	virtual void SetCookieJar(const char*) {}
	virtual void SetFailOnHttpError(bool) {}
	virtual void SetUserAgentText(const char*) {}
	virtual void SetVerboseLog(bool) {}

	void SetupGet(const char* url, const char* userAgent, bool verbose);
	void SetupPost(const char* url, const void* bytes, size_t size, const char* userAgent, bool verbose);
	// Main thread, once a transfer has ended: busy off, then the script's
	// callback (task, response code) in a protected call.
	void CompleteRequest();

	// At most one asynchronous transfer is in flight: the latch keeps the
	// task's script object alive from attachment until completion.
	void LatchRetain();
	void LatchDrop();
	bool IsInFlight() const { return static_cast<bool>(mLatch); }
	// Drops the latch, then runs the back end's completion: its callback may
	// start the task again, and a stack slot keeps the task alive until it
	// has returned.
	void DropLatchAndComplete(const std::function<void()>& complete);

	uint32_t GetResponseCode() const { return mResponseCode; }
	bool IsBusy() const { return mBusy; }
	float GetProgress() const { return mProgress; }
	uint32_t GetTimeout() const { return mTimeout; }
	bool GetFollowRedirects() const { return mFollowRedirects != 0; }
	const STLMap<STLString, STLString>& GetRequestHeaders() const { return mRequestHeaders; }
	const STLMap<STLString, STLString>& GetResponseHeaders() const { return mResponseHeaders; }
	const QXLeanArray<uint8_t>& GetResponseBytes() const { return mResponseBytes; }
	KIVOStream* GetTargetStream() { return mTargetStream.Get(); }

	void SetRequestHeader(const char* name, const char* value) { mRequestHeaders[name] = value; }
	void SetFollowRedirects(bool follow) { mFollowRedirects = follow ? 1 : 0; }
	void SetTimeout(uint32_t seconds) { mTimeout = seconds; }
	void SetTargetStream(KIVOStream* stream);
	void SetCallback(KIVOLuaState& state, int index);

protected:
	// A header line arrived: a name seen before gets the new value appended
	// after a comma.
	void AddResponseHeader(const STLString& name, const STLString& value);

	STLMap<STLString, STLString> mRequestHeaders;
	bool mBusy = false;
	QXLeanArray<uint8_t> mResponseBytes;
	uint32_t mFollowRedirects = 0;
	float mProgress = 0.0f;
	uint32_t mResponseCode = 0;
	STLMap<STLString, STLString> mResponseHeaders;
	uint32_t mTimeout = DEFAULT_TIMEOUT;
	KIVOLuaSharedPtr<KIVOStream> mTargetStream;
	KIVOLuaMemberRef mCallback;
	KIVOLuaStrongRef mLatch;

private:
	// Refuses (with a log line) a start while a transfer is in flight,
	// before any setting is touched.
	static KIVOHttpTaskBase* IdleSelf(KIVOLuaState& state, const char* signature);

	static int _getProgress(lua_State* L);
	static int _getResponseCode(lua_State* L);
	static int _getResponseHeader(lua_State* L);
	static int _getSize(lua_State* L);
	static int _getString(lua_State* L);
	static int _httpGet(lua_State* L);
	static int _httpPost(lua_State* L);
	static int _isBusy(lua_State* L);
	static int _parseXml(lua_State* L);
	static int _performAsync(lua_State* L);
	static int _performSync(lua_State* L);
	static int _setCallback(lua_State* L);
	static int _setCookieDst(lua_State* L);
	static int _setCookieSrc(lua_State* L);
	static int _setBody(lua_State* L);
	static int _setFailOnError(lua_State* L);
	static int _setFollowRedirects(lua_State* L);
	static int _setHeader(lua_State* L);
	static int _setStream(lua_State* L);
	static int _setTimeout(lua_State* L);
	static int _setUrl(lua_State* L);
	static int _setUserAgent(lua_State* L);
	static int _setVerb(lua_State* L);
	static int _setVerbose(lua_State* L);
};

#endif
