local include = ...

return {
	about = "An HTTP request (GET, HEAD, POST, PUT, DELETE) run in the background, completed during the update.",
	values = {
		{ "HTTP methods (for `setVerb`)", "HTTP_GET", "HTTP_HEAD", "HTTP_POST", "HTTP_PUT", "HTTP_DELETE" },
	},
	functions = include("httptask", {
	}),
}
