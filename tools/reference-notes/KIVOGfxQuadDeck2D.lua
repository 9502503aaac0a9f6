local include = ...
local TODO

return {
	about = "A sprite sheet: one quad with its own corners and texture region per item.",
	functions = include("deck", {
		reserve = { "(a1: number) -> nothing", TODO },
	}),
}
