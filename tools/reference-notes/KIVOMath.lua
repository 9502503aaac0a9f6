local TODO

return {
	about = "Random numbers from the context's SFMT source.",
	functions = {
		randSFMT = { "(a1: number, a2: number) -> r1: ?", TODO },
		seedSFMT = { "(a1: number = 0) -> nothing", TODO },
	},
}
