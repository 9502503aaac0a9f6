-- Functions KIVOHttpTaskCurl, KIVOHttpTaskNSURL share.
local TODO

return {
	getProgress = { "() -> r1: ?", TODO },
	getResponseCode = { "() -> r1: ?", TODO },
	getResponseHeader = { "(a1: string) -> r1: ?", TODO },
	getSize = { "() -> r1: ?", TODO },
	getString = { "() -> r1: ?", TODO },
	httpGet = { "(a1: string, a2: string = DEFAULT_AGENT_TEXT, a3: boolean = false, a4: boolean = false) -> nothing", TODO },
	httpPost = { "(a1: string, a3: string = DEFAULT_AGENT_TEXT, a4: boolean = false, a5: boolean = false) -> nothing", TODO },
	isBusy = { "() -> r1: ?", TODO },
	parseXml = { "() -> r1: ?", TODO },
	performAsync = { "() -> nothing", TODO },
	performSync = { "() -> nothing", TODO },
	setBody = { "() -> nothing", TODO },
	setCallback = { "(a1: function) -> nothing", TODO },
	setCookieDst = { "(a1: string) -> nothing", TODO },
	setCookieSrc = { "(a1: string) -> nothing", TODO },
	setFailOnError = { "(a1: boolean) -> nothing", TODO },
	setFollowRedirects = { "(a1: boolean) -> nothing", TODO },
	setHeader = { '(a1: string, a2: string = "") -> nothing', TODO },
	setStream = { "(a1: userdata) -> nothing", TODO },
	setTimeout = { "(a1: number) -> nothing", TODO },
	setUrl = { "(a1: string) -> nothing", TODO },
	setUserAgent = { "(a1: string = DEFAULT_AGENT_TEXT) -> nothing", TODO },
	setVerb = { "(a1: number) -> nothing", TODO },
	setVerbose = { "(a1: boolean = false) -> nothing", TODO },
}
