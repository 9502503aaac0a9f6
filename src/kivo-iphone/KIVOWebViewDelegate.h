#ifndef KIVO_WEB_VIEW_DELEGATE_H
#define KIVO_WEB_VIEW_DELEGATE_H

#include "platform/webview/WebView.h"

class KIVOWebViewIOS;

// Takes the web view's notifications (through its bridge) and the tool
// bar's Done for its KIVOWebViewIOS; once that is gone, it does nothing
// and lets every load go.
class KIVOWebViewDelegate : public WebViewListener {
public:
	explicit KIVOWebViewDelegate(KIVOWebViewIOS* webView) : mKIVOWebView(webView) {}

	void Detach() { mKIVOWebView = nullptr; }

	void OnStartLoad() override;
	void OnFinishLoad() override;
	void OnFailLoad(const STLString& message) override;
	void OnShouldStart(std::shared_ptr<WebViewDecision> decision, const char* url, int navigationType) override;
	void OnDone() override;

private:
	KIVOWebViewIOS* mKIVOWebView;
};

#endif
