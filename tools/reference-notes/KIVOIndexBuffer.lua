local TODO

return {
	about = "A list of 16-bit vertex indices for a mesh.",
	functions = {
		release = { "() -> nothing", TODO },
		reserve = { "(a1: number = 0) -> nothing", TODO },
		setIndex = { "(a1: number = 1, a2: number = 1) -> nothing", TODO },
	},
}
