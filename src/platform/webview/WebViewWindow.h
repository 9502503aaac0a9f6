#ifndef WEB_VIEW_WINDOW_H
#define WEB_VIEW_WINDOW_H

#include "qx-util/STLString.h"

#include <cstdint>
#include <functional>
#include <memory>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _WebKitWebView WebKitWebView;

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
	explicit WebViewDecision(WebKitPolicyDecision* decision);
	~WebViewDecision();
	WebViewDecision(const WebViewDecision&) = delete;
	WebViewDecision& operator=(const WebViewDecision&) = delete;
	void Answer(bool go);

private:
	WebKitPolicyDecision* mDecision;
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

// WebKitGTK's web view in a GTK window, under an optional 44-pixel tool bar
// with a Done button. Main thread only; its signals come while GLib's main
// context is iterated.
class WebViewWindow {
public:
	static const int TOOL_BAR_HEIGHT = 44;

	// Whether GTK has a display to show windows on (started once).
	static bool StartGtk();
	// One turn of GLib's main context for everything pending, without waiting.
	static void Iterate();
	// GTK and WebKit make GL contexts of their own current: the one that
	// was current when GTK started is made current again.
	static void RestoreGameContext();
	// Whether one of the web views' windows has the keyboard focus (GLib's
	// pending work is done first, so the window system's news is in).
	static bool AnyHoldsFocus();
	// The web view's and the tool bar's frames for a placement.
	static void PlaceFrames(const WebViewFrame& frame, bool toolBar, WebViewFrame& webFrame, WebViewFrame& barFrame);

	// Needs StartGtk. origin: the game window's origin on screen.
	WebViewWindow(const WebViewFrame& frame, bool toolBar, int originX, int originY, const WebViewStorage& storage);
	~WebViewWindow();
	WebViewWindow(const WebViewWindow&) = delete;
	WebViewWindow& operator=(const WebViewWindow&) = delete;

	// Signals go to the listener from now on; null disconnects them all.
	void SetListener(WebViewListener* listener);
	WebKitWebView* View() const { return mView; }

	void SetHidden(bool hidden);
	bool IsHidden() const { return mHidden; }
	void SetToolBarHidden(bool hidden);
	bool IsToolBarHidden() const { return mToolBarHidden; }

	void LoadRequest(const char* url);
	void LoadHTML(const char* html, const char* baseUrl);
	void GoBack();
	void GoForward();
	void Reload();
	void StopLoading();
	bool CanGoBack() const;
	bool CanGoForward() const;
	bool IsLoading() const;
	// empty when the view has no URL
	STLString CurrentURL() const;
	void SetMediaPlaybackRequiresAction(bool requires);
	bool GetMediaPlaybackRequiresAction() const;

	// The script's result as text ("" for undefined, null or an exception);
	// false when it has not finished within the limit. Other signals that
	// come meanwhile go to the listener as usual.
	bool EvaluateScript(const char* script, double limitSeconds, STLString& result);
	// Runs a script in the page, not waiting for it.
	void RunScript(const STLString& script);

private:
	void UpdateWindowVisibility();

	static const size_t kSignalCount = 5;

	GtkWidget* mWindow = nullptr;
	GtkWidget* mToolBar = nullptr;
	GtkWidget* mDoneButton = nullptr;
	WebKitWebView* mView = nullptr;
	WebViewListener* mListener = nullptr;
	void* mHandlerOwners[kSignalCount] = {};
	unsigned long mHandlers[kSignalCount] = {};
	bool mHidden = false;
	bool mToolBarHidden = true;
};

#endif
