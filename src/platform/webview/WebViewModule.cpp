/*
 * Hands the game a table of plain function pointers through one C-linkage entry point, so that it
 * can start GTK, pump it and create web views without naming the classes behind them. A created
 * view pairs a WebViewWindow with a WebViewBridge: calls on the WebView interface are forwarded to
 * the window, while text for the page goes out through the bridge and the page's messages come
 * back from it to onMessage. The table's start function has to succeed before a view is created.
 */
#include "platform/webview/WebView.h"
#include "platform/webview/WebViewBridge.h"
#include "platform/webview/WebViewWindow.h"

namespace {

// The window and its bridge, which goes first.
class BridgedWebView : public WebView {
public:
	// The bridge's Reply argument is dropped here, so onMessage sees only the data.
	BridgedWebView(const WebViewFrame& frame, bool toolBar, int originX, int originY, const WebViewStorage& storage,
		WebViewListener* delegate, std::function<void(const STLString& data)> onMessage) :
		mWindow(frame, toolBar, originX, originY, storage),
		mBridge(mWindow, delegate, [onMessage](const STLString& data, const WebViewBridge::Reply&) { onMessage(data); }) {
		mBridge.SetLogging(true);
	}

	void SetHidden(bool hidden) override { mWindow.SetHidden(hidden); }
	bool IsHidden() const override { return mWindow.IsHidden(); }
	void SetToolBarHidden(bool hidden) override { mWindow.SetToolBarHidden(hidden); }
	void LoadRequest(const char* url) override { mWindow.LoadRequest(url); }
	void LoadHTML(const char* html, const char* baseUrl) override { mWindow.LoadHTML(html, baseUrl); }
	void GoBack() override { mWindow.GoBack(); }
	void GoForward() override { mWindow.GoForward(); }
	void Reload() override { mWindow.Reload(); }
	void StopLoading() override { mWindow.StopLoading(); }
	bool CanGoBack() const override { return mWindow.CanGoBack(); }
	bool CanGoForward() const override { return mWindow.CanGoForward(); }
	bool IsLoading() const override { return mWindow.IsLoading(); }
	STLString CurrentURL() const override { return mWindow.CurrentURL(); }
	void SetMediaPlaybackRequiresAction(bool requires) override { mWindow.SetMediaPlaybackRequiresAction(requires); }
	bool GetMediaPlaybackRequiresAction() const override { return mWindow.GetMediaPlaybackRequiresAction(); }
	bool EvaluateScript(const char* script, double limitSeconds, STLString& result) override {
		return mWindow.EvaluateScript(script, limitSeconds, result);
	}
	void Send(const STLString& text) override { mBridge.Send(text); }

private:
	// Must stay declared before mBridge, which is constructed from it and so has to be destroyed
	// before it.
	WebViewWindow mWindow;
	WebViewBridge mBridge;
};

WebView* NewWebView(const WebViewFrame& frame, bool toolBar, int originX, int originY, const WebViewStorage& storage,
	WebViewListener* delegate, std::function<void(const STLString& data)> onMessage) {
	return new BridgedWebView(frame, toolBar, originX, originY, storage, delegate, std::move(onMessage));
}

} // namespace

extern "C" const WebViewModule* KivoWebViewModule() {
	// Filled by position: the entries must keep the order of WebViewModule's fields.
	static const WebViewModule module = {WebViewWindow::StartGtk, WebViewWindow::Iterate, WebViewWindow::RestoreGameContext,
		WebViewWindow::AnyHoldsFocus, WebViewWindow::TookFocus, WebViewWindow::LostFocus, NewWebView};
	return &module;
}
