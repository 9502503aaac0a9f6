local include = ...
local TODO

return {
	about = "Decodes base64 or inflates deflate data read from another stream.",
	functions = include("stream", {
	}),
}
