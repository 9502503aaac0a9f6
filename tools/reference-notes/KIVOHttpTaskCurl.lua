local include = ...
local TODO

return {
	about = "An HTTP request (GET, HEAD, POST, PUT, DELETE) run in the background, completed during the update.",
	functions = include("httptask", {
	}),
}
