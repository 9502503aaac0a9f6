local include = ...
local TODO

return {
	about = "An HTTP request through the platform URL back end, with the methods of `KIVOHttpTaskCurl`; games always have it, scripts run by `kivo` with `--platform-url`. `KIVOHttpTask` names it when present, else the curl task.",
	functions = include("httptask", {
	}),
}
