local include = ...

return {
	about = "An HTTP request through the platform URL back end, with the methods of `KIVOHttpTaskCurl`; games always have it, scripts run by `kivo` with `--platform-url`. `KIVOHttpTask` names it when present, else the curl task.",
	values = {
		{ "HTTP methods (for `setVerb`)", "HTTP_GET", "HTTP_HEAD", "HTTP_POST", "HTTP_PUT", "HTTP_DELETE" },
	},
	functions = include("httptask", {
	}),
}
