#ifndef WEB_VIEW_H
#define WEB_VIEW_H

#include "qx-util/streams/STLString.h"

#include <functional>
#include <memory>

// A place on screen: a window of its own at the game window's origin plus
// (x, y), where the window system lets a program place its windows.
struct WebViewFrame {
	int x = 0;
	int y = 0;
	int width = 0;
	int height = 0;
};

// Where a game's pages keep what they store (local storage, HSTS, media
// keys) and their caches: folders of the game's own, so no game reads
// another's. Empty folders keep everything in memory.
struct WebViewStorage {
	STLString dataDirectory;
	STLString cacheDirectory;
};

// A load the page asks for, answered once (go or not); unanswered it does
// not go.
class WebViewDecision {
public:
	virtual ~WebViewDecision() {}
	virtual void Answer(bool go) = 0;
};

// What the web view tells: load notifications and the Done of its tool bar.
class WebViewListener {
public:
	virtual ~WebViewListener() {}
	virtual void OnStartLoad() = 0;
	virtual void OnFinishLoad() = 0;
	virtual void OnFailLoad(const STLString& message) = 0;
	// url null when the request has none; navigationType WebKit's numbering
	virtual void OnShouldStart(std::shared_ptr<WebViewDecision> decision, const char* url, int navigationType) = 0;
	virtual void OnDone() = 0;
};

// A web view in its window with the message bridge to its page, as the
// host sees it through the web view module (WebViewWindow, WebViewBridge).
// Main thread only; its notifications come while GLib's main context turns.
class WebView {
public:
	virtual ~WebView() {}

	virtual void SetHidden(bool hidden) = 0;
	virtual bool IsHidden() const = 0;
	virtual void SetToolBarHidden(bool hidden) = 0;

	virtual void LoadRequest(const char* url) = 0;
	virtual void LoadHTML(const char* html, const char* baseUrl) = 0;
	virtual void GoBack() = 0;
	virtual void GoForward() = 0;
	virtual void Reload() = 0;
	virtual void StopLoading() = 0;
	virtual bool CanGoBack() const = 0;
	virtual bool CanGoForward() const = 0;
	virtual bool IsLoading() const = 0;
	// empty when the view has no URL
	virtual STLString CurrentURL() const = 0;
	virtual void SetMediaPlaybackRequiresAction(bool requires) = 0;
	virtual bool GetMediaPlaybackRequiresAction() const = 0;
	// The script's result as text; false when it has not finished within the limit.
	virtual bool EvaluateScript(const char* script, double limitSeconds, STLString& result) = 0;
	// Text to the page's bridge handler, waiting for the first finished load.
	virtual void Send(const STLString& text) = 0;
};

// The web view module's entry table.
struct WebViewModule {
	// whether GTK has a display (started once; the current GL context is the game's)
	bool (*startGtk)();
	// GLib's pending work, bounded
	void (*iterate)();
	// GTK and WebKit make GL contexts of their own current: the game's again
	void (*restoreGameContext)();
	// one of the web views' windows has the keyboard focus
	bool (*anyHoldsFocus)();
	// once per change: a window took the focus; one lost it at least settleMs ago
	bool (*tookFocus)();
	bool (*lostFocus)(int settleMs);
	// Needs startGtk. The delegate hears the view's notifications; the
	// page's messages go to onMessage. origin: the game window's on screen.
	WebView* (*newWebView)(const WebViewFrame& frame, bool toolBar, int originX, int originY,
		const WebViewStorage& storage, WebViewListener* delegate, std::function<void(const STLString& data)> onMessage);
};

extern "C" const WebViewModule* KivoWebViewModule() __attribute__((weak));

#endif
