-- Functions KIVOHttpTaskCurl, KIVOHttpTaskNSURL share.
-- A task is configured, then started (`performAsync`, `performSync`, or
-- `httpGet`/`httpPost` in one call); it can be run again once it completed.
local agent = 'userAgent: string = "HttpTask/1.0"'

return {
	getProgress = { "() -> progress: number", "the share of the response body received so far, 0 to 1" },
	getResponseCode = { "() -> code: integer", "the HTTP status of the last response (0 before any response)" },
	getResponseHeader = { "(name: string) -> value: string|nil", "the response header's value (the name matched exactly, case and all; repeated headers joined by commas), nil when absent" },
	getSize = { "() -> size: integer", "the bytes of the response body held (0 when the body went to a stream)" },
	getString = { "() -> body: string", "the response body; nothing when there is none" },
	httpGet = { "(url: string, " .. agent .. ", verbose: boolean = false, blocking: boolean = false) -> nothing", "sets a GET of the url and starts it, in the background (or, when blocking, waiting for it and its callback); `isBusy` does not report it" },
	httpPost = { "(url: string, data: string|KIVODataBuffer = nil, " .. agent .. ", verbose: boolean = false, blocking: boolean = false) -> nothing", "sets a POST of the data (a string or a data buffer's bytes) to the url and starts it as `httpGet` does; without data the earlier settings stay and the request starts as it was" },
	isBusy = { "() -> busy: boolean", "true from `performAsync` or `performSync` until the transfer completed" },
	parseXml = { "() -> root: table", "the response body parsed as XML, as `KIVOXmlParser` builds it; nothing when there is no body or it is no XML" },
	performAsync = { "() -> nothing", "starts the configured request in the background; the callback runs during a later update (refused, with a log line, while a transfer of this task is in flight)" },
	performSync = { "() -> nothing", "runs the configured request and returns when it completed and the callback ran" },
	setBody = { "(data: string|KIVODataBuffer) -> nothing", "the bytes sent with the request (a copy of the string's or the data buffer's)" },
	setCallback = { "(callback: function) -> nothing", "called as callback(task, responseCode) when the transfer completed, also when it failed" },
	setCookieDst = { "(fileName: string) -> nothing", "the file cookies are read from when the transfer starts (\"\" turns cookies on without a file)" },
	setCookieSrc = { "(fileName: string) -> nothing", "the file the cookies received are written to when the transfer ends" },
	setFailOnError = { "(fail: boolean) -> nothing", "whether an HTTP status of 400 or more fails the transfer (on by default) or delivers the error page as the body" },
	setFollowRedirects = { "(follow: boolean) -> nothing", "whether redirects are followed (off by default)" },
	setHeader = { '(name: string, value: string = "") -> nothing', "a request header (replacing one of the same name)" },
	setStream = { "(stream: object) -> nothing", "a stream the response body is written to instead of being kept (`getString` then returns nothing); the task keeps it alive" },
	setTimeout = { "(seconds: number) -> nothing", "the time limit of the whole transfer, in seconds (15 by default)" },
	setUrl = { "(url: string) -> nothing", "the address requested" },
	setUserAgent = { "(" .. agent .. ") -> nothing", "the User-Agent header sent" },
	setVerb = { "(verb: number) -> nothing", "the method, one of the HTTP_ constants (GET by default)" },
	setVerbose = { "(verbose: boolean = false) -> nothing", "logs the transfer's details while it runs" },
}
