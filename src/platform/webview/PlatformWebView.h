#ifndef PLATFORM_WEB_VIEW_H
#define PLATFORM_WEB_VIEW_H

#include "platform/modules/PlatformModule.h"
#include "platform/webview/WebView.h"

// The web view module's table (see WebView.h), loaded by the first call;
// null when the module cannot be loaded, said once on standard error.
inline const WebViewModule* PlatformWebView() {
	return LoadPlatformModule("webview", "KivoWebViewModule", KivoWebViewModule);
}

#endif
