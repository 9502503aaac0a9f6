local include = ...
local TODO

return {
	about = "A texture cut into equal tiles, tile n drawn as item n.",
	functions = include("deck", {
	}),
}
