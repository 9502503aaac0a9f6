local include = ...
local TODO

return {
	functions = include("node", {
		canGoBack = { "() -> nothing", TODO },
		canGoForward = { "() -> nothing", TODO },
		clickBack = { "() -> nothing", TODO },
		clickForward = { "() -> nothing", TODO },
		clickRefresh = { "() -> nothing", TODO },
		clickStop = { "() -> nothing", TODO },
		closeWebView = { "() -> nothing", TODO },
		getAllowsInlineMediaPlayback = { "() -> nothing", TODO },
		getCurrentRequest = { "() -> r1: ?", TODO },
		getMediaPlaybackRequiresAction = { "() -> nothing", TODO },
		getScalesPageToFit = { "() -> nothing", TODO },
		hasToolBar = { "(a1: boolean) -> nothing", TODO },
		hideWebView = { "() -> nothing", TODO },
		initWebView = { "(a5: boolean) -> nothing", TODO },
		isHidden = { "() -> nothing", TODO },
		isLoading = { "() -> nothing", TODO },
		loadData = { "() -> nothing", TODO },
		loadHTML = { "(a1: string, a2: string) -> nothing", TODO },
		loadRequest = { "(a1: string) -> nothing", TODO },
		openUrlInSafari = { "(a1: string) -> nothing", TODO },
		runJavaScript = { "(a1: string) -> r1: ?", TODO },
		sendMessageToJs = { "(a1: string) -> nothing", TODO },
		setAllowsInlineMediaPLayback = { "(a1: boolean) -> nothing", TODO },
		setMediaPlaybackRequiresAction = { "(a1: boolean) -> nothing", TODO },
		setScalesPageToFit = { "(a1: boolean) -> nothing", TODO },
		show = { "() -> nothing", TODO },
	}),
}
