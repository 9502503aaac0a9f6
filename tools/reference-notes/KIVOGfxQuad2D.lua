local include = ...
local TODO

return {
	about = "One textured quad: every item draws it.",
	functions = include("deck", {
	}),
}
