#ifndef KIVO_WEB_VIEW_IOS_H
#define KIVO_WEB_VIEW_IOS_H

#include "kivo-core/KIVOEventSource.h"
#include "kivo-iphone/KIVOWebViewDelegate.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>
#include <deque>
#include <memory>

struct AKUContext;
class WebView;

// An in-app web view for scripts, in a window of its own beside the game's:
// it loads URLs and HTML, navigates, runs page script and exchanges text
// messages with the page through a bridge. Loads are reported to listeners,
// which can veto any of them. WebKit's notifications wait in the instance
// and reach the listeners from the host's loop, so none comes in the
// middle of a script call; none outlives the web view that made it.
class KIVOWebViewIOS : public virtual KIVOInstanceEventSource {
public:
	enum : uint32_t {
		DID_FAIL_LOAD_WITH_ERROR = 0,
		SHOULD_START_LOAD_WITH_REQUEST = 1,
		WEB_VIEW_DID_FINISH_LOAD = 2,
		WEB_VIEW_DID_START_LOAD = 3,
		MESSAGE_FROM_JS = 4,
	};

	enum : uint32_t {
		NAVIGATION_LINK_CLICKED = 0,
		NAVIGATION_FORM_SUBMIT = 1,
		NAVIGATION_BACK_FORWARD = 2,
		NAVIGATION_RELOAD = 3,
		NAVIGATION_FORM_RESUBMIT = 4,
		NAVIGATION_OTHER = 5,
	};

	// how long runJavaScript waits for the page
	static constexpr double SCRIPT_LIMIT_SECONDS = 5.0;

	KIVOWebViewIOS();
	~KIVOWebViewIOS() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOWebViewIOS"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Once per frame: GLib's pending work, then every waiting notification
	// of the current context's web views.
	static void UpdateAll();
	// GLib's pending work, bounded, frame or not: pages draw and load, Done
	// answers, while the game is paused too; their news waits for a frame.
	static void TurnMainContext();
	// a web view's window has the keyboard focus
	static bool HoldsFocus();
	// once per change: a web view's window took the focus, or lost it a
	// moment ago (to any window)
	static bool TookFocus();
	static bool LostFocus();
	// web views have been made: GLib wants turning often
	static bool ShowsWindows();

	void InitWebView(int x, int y, int width, int height, bool hidden);
	void CloseWebView();
	bool HasWebView() const { return mWebView != nullptr; }

	// from the delegate: each waits for the loop
	void QueueEvent(uint32_t eventID, const STLString& text = STLString());
	void QueueShouldStart(std::shared_ptr<WebViewDecision> decision, const char* url, int navigationType);
	void DoneButtonPressed();

private:
	struct PendingEvent {
		uint32_t eventID;
		STLString text;
		bool hasText;
		int navigationType;
		std::shared_ptr<WebViewDecision> decision;
	};

	void DeliverEvents();
	void Deliver(PendingEvent& event);
	void HideWebView();
	void ShowWebView();
	// the web view and its bridge away, every waiting decision answered first
	void TakeDownWebView();

	static KIVOWebViewIOS* SetupWithView(KIVOLuaState& state, const char* signature);

	static int _canGoBack(lua_State* L);
	static int _canGoForward(lua_State* L);
	static int _clickBack(lua_State* L);
	static int _clickForward(lua_State* L);
	static int _clickRefresh(lua_State* L);
	static int _clickStop(lua_State* L);
	static int _closeWebView(lua_State* L);
	static int _getAllowsInlineMediaPlayback(lua_State* L);
	static int _getCurrentRequest(lua_State* L);
	static int _getMediaPlaybackRequiresAction(lua_State* L);
	static int _getScalesPageToFit(lua_State* L);
	static int _hasToolBar(lua_State* L);
	static int _hideWebView(lua_State* L);
	static int _initWebView(lua_State* L);
	static int _isHidden(lua_State* L);
	static int _isLoading(lua_State* L);
	static int _loadData(lua_State* L);
	static int _loadHTML(lua_State* L);
	static int _loadRequest(lua_State* L);
	static int _openUrlInSafari(lua_State* L);
	static int _runJavaScript(lua_State* L);
	static int _sendMessageToJs(lua_State* L);
	static int _setAllowsInlineMediaPlayback(lua_State* L);
	static int _setMediaPlaybackRequiresAction(lua_State* L);
	static int _setScalesPageToFit(lua_State* L);
	static int _show(lua_State* L);

	bool mHasToolBar = true;
	// the tool bar's hidden flag: it lives as long as the object, on screen
	// only above a web view placed with it
	bool mToolBarHidden = true;
	std::unique_ptr<WebView> mWebView;
	std::unique_ptr<KIVOWebViewDelegate> mWebViewDelegate;
	// settings WebKit has no use for, kept for their getters
	bool mAllowsInlineMediaPlayback = false;
	bool mScalesPageToFit = false;
	AKUContext* mContext = nullptr;
	std::deque<PendingEvent> mPending;
};

#endif
