local TODO

return {
	about = "The engine's built-in vertex layouts.",
	functions = {
		getFormat = { "() -> r1: ?", TODO },
	},
}
