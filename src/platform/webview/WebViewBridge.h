#ifndef WEB_VIEW_BRIDGE_H
#define WEB_VIEW_BRIDGE_H

#include "platform/webview/WebViewWindow.h"
#include "qx-util/streams/STLString.h"

#include <jansson.h>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

typedef struct _WebKitUserContentManager WebKitUserContentManager;

// The native half of the message bridge between a web view's page and the
// game. Envelopes are JSON objects ("data", "callbackId", "handlerName",
// "responseId", "responseData"); the page half, a script put into every
// page at document start as `KivoBridge`, hands its queue over as one JSON
// array through a script message handler, and messages to the page are
// evaluated as a call of its receive function. The bridge listens to the
// web view and passes its notifications on to the delegate.
class WebViewBridge : public WebViewListener {
public:
	// the answer's payload as JSON text ("null" for none)
	using Reply = std::function<void(const STLString& responseJSON)>;
	// the message's data as text: a string as it is, other JSON as JSON text
	using Handler = std::function<void(const STLString& data, const Reply& reply)>;
	using Callback = std::function<void(const STLString& responseData)>;

	// JSON text made fit for a single-quoted script string.
	static STLString EscapeForScript(const STLString& json);
	// A value as compact JSON text ("null" when jansson gives none).
	static STLString DumpJSON(json_t* value);
	// The page half, as it is put into pages.
	static const char* PageScript();

	WebViewBridge(WebViewWindow& window, WebViewListener* delegate, Handler defaultHandler);
	~WebViewBridge() override;
	WebViewBridge(const WebViewBridge&) = delete;
	WebViewBridge& operator=(const WebViewBridge&) = delete;

	// Text to the page's handler; before the first finished load it waits,
	// in order. With a callback the page's answer comes back to it.
	void Send(const STLString& text, Callback callback = nullptr);
	void RegisterHandler(const STLString& name, Handler handler);
	void SetLogging(bool on) { mLogging = on; }

	// The page's queue as it was handed over.
	void HandOver(const char* text);

	void OnStartLoad() override;
	void OnFinishLoad() override;
	void OnFailLoad(const STLString& message) override;
	void OnShouldStart(std::shared_ptr<WebViewDecision> decision, const char* url, int navigationType) override;
	void OnDone() override;

	// envelopes waiting for the first finished load
	size_t WaitingCount() const { return mWaiting.size(); }

private:
	void Dispatch(const STLString& envelope);
	void SendEnvelope(const STLString& envelope);
	void Receive(void* envelope);
	void Log(const char* what, const STLString& text) const;

	WebViewWindow& mWindow;
	WebViewListener* mDelegate;
	Handler mDefaultHandler;
	std::map<STLString, Handler> mHandlers;
	std::map<STLString, Callback> mCallbacks;
	uint64_t mNextCallbackID = 1;
	std::vector<STLString> mWaiting;
	bool mReady = false;
	bool mLogging = false;
	WebKitUserContentManager* mContent = nullptr;
	unsigned long mMessageHandler = 0;
};

#endif
