local include = ...

local query = function(what) return { "() -> answer: boolean", what .. "; false without a web view" } end

return {
	about = "A web view over the game, optionally under a tool bar with a Done button, with a message bridge to the page's script.",
	notes = {
		"nothing shows before `initWebView`, and methods that need the page do nothing until then. Listeners are called with the web view first; a SHOULD_START_LOAD_WITH_REQUEST listener must return true for the page to load (without that listener every load goes).",
		"a web view lives only while the script refers to it: one held only in a local is collected soon after (within seconds), its window closed and its page dropped (a page still loading is logged). Keep it in a global or a field while it is in use.",
	},
	functions = include("node", {
		canGoBack = query("whether there is a page to go back to"),
		canGoForward = query("whether there is a page to go forward to"),
		clickBack = { "() -> nothing", "goes back a page" },
		clickForward = { "() -> nothing", "goes forward a page" },
		clickRefresh = { "() -> nothing", "loads the page again" },
		clickStop = { "() -> nothing", "stops loading" },
		closeWebView = { "() -> nothing", "takes the web view away (loads waiting for a listener's answer are refused); `initWebView` makes a new one" },
		getAllowsInlineMediaPlayback = query("the flag set with `setAllowsInlineMediaPLayback`"),
		getCurrentRequest = { "() -> url: string|nil", "the address of the page shown; nil without a web view or page" },
		getMediaPlaybackRequiresAction = query("whether media wait for the user to start them (true after `initWebView`)"),
		getScalesPageToFit = query("the flag set with `setScalesPageToFit` (true after `initWebView`)"),
		hasToolBar = { "(hasToolBar: boolean = false) -> nothing", "whether the next `initWebView` puts a tool bar with a Done button (that hides the view) above it; on by default" },
		hideWebView = { "() -> nothing", "hides the web view and its tool bar" },
		initWebView = { "(x: number = 0, y: number = 0, width: number = 0, height: number = 0, hidden: boolean = false) -> nothing", "makes the web view at the rectangle (window pixels, top-left origin), replacing an earlier one, shown unless hidden; without a window system it logs once and makes none" },
		isHidden = query("whether the web view is hidden"),
		isLoading = query("whether a page is loading"),
		loadData = { "() -> nothing", "does nothing (kept for other hosts)" },
		loadHTML = { "(html: string, baseURL: string = nil) -> nothing", "shows the HTML text, resolving its relative addresses against the base URL" },
		loadRequest = { "(url: string) -> nothing", "loads the address" },
		openUrlInSafari = { "(url: string) -> nothing", "opens the address in the system's browser, as `KIVOBrowserIOS.openURL` does (class function)" },
		runJavaScript = { "(script: string) -> result: string|nil", "runs the script in the page and returns its result as text, waiting at most 5 seconds; nil without a web view or when it does not finish (logged)" },
		sendMessageToJs = { "(message: string) -> nothing", "sends the text to the page's script through the message bridge" },
		setAllowsInlineMediaPLayback = { "(allows: boolean = false) -> nothing", "stores the inline-playback flag (note the capital L in the name); only with a web view" },
		setMediaPlaybackRequiresAction = { "(requires: boolean = false) -> nothing", "whether media wait for the user to start them; only with a web view" },
		setScalesPageToFit = { "(scales: boolean = false) -> nothing", "stores the scale-to-fit flag; only with a web view" },
		show = { "() -> nothing", "shows the web view (and its tool bar, when it has one)" },
	}),
	values = {
		{ "Events (for `setListener`; each listener gets the web view first)", { "WEB_VIEW_DID_START_LOAD", "a page began loading" },
			{ "WEB_VIEW_DID_FINISH_LOAD", "a page finished loading" }, { "DID_FAIL_LOAD_WITH_ERROR", "a load failed: called with the message" },
			{ "MESSAGE_FROM_JS", "the page sent a message through the bridge: called with its text" },
			{ "SHOULD_START_LOAD_WITH_REQUEST", "a load is about to start: called with the URL and a NAVIGATION_ constant; return true to let it load" } },
		{ "Navigation kinds (passed with SHOULD_START_LOAD_WITH_REQUEST)", "NAVIGATION_LINK_CLICKED", "NAVIGATION_FORM_SUBMIT", "NAVIGATION_BACK_FORWARD", "NAVIGATION_RELOAD", "NAVIGATION_FORM_RESUBMIT", "NAVIGATION_OTHER" },
	},
}
