local include = ...
local TODO

return {
	about = "Encodes to base64 or deflates into another stream.",
	functions = include("stream", {
	}),
}
