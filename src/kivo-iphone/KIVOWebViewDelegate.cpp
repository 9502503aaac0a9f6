/*
 * Forwards page notifications into the event queue of a KIVOWebViewIOS, so they run no script on
 * the spot; Done acts at once.
 */
#include "kivo-iphone/KIVOWebViewDelegate.h"

#include "kivo-iphone/KIVOWebViewIOS.h"

void KIVOWebViewDelegate::OnStartLoad() {
	if (mKIVOWebView) mKIVOWebView->QueueEvent(KIVOWebViewIOS::WEB_VIEW_DID_START_LOAD);
}

void KIVOWebViewDelegate::OnFinishLoad() {
	if (mKIVOWebView) mKIVOWebView->QueueEvent(KIVOWebViewIOS::WEB_VIEW_DID_FINISH_LOAD);
}

void KIVOWebViewDelegate::OnFailLoad(const STLString& message) {
	if (mKIVOWebView) mKIVOWebView->QueueEvent(KIVOWebViewIOS::DID_FAIL_LOAD_WITH_ERROR, message);
}

void KIVOWebViewDelegate::OnShouldStart(std::shared_ptr<WebViewDecision> decision, const char* url, int navigationType) {
	if (mKIVOWebView) {
		mKIVOWebView->QueueShouldStart(std::move(decision), url, navigationType);
	} else {
		// The load waits for an answer even when nobody is left to ask.
		decision->Answer(true);
	}
}

void KIVOWebViewDelegate::OnDone() {
	if (mKIVOWebView) mKIVOWebView->DoneButtonPressed();
}
