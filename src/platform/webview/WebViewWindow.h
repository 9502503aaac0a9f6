#ifndef WEB_VIEW_WINDOW_H
#define WEB_VIEW_WINDOW_H

#include "platform/webview/WebView.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>
#include <functional>
#include <memory>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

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
	// Once per change: a web view's window took the keyboard focus; one
	// lost it at least settleMs ago (the window system may be moving it
	// to the game's window, which tells of it late).
	static bool TookFocus();
	static bool LostFocus(int settleMs);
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
