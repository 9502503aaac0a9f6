local TODO

return {
	about = "The engine's built-in shaders.",
	functions = {
		getShader = { "(a1: number = 0xFFFFFFFF) -> r1: ?", TODO },
	},
}
