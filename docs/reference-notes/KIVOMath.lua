return {
	about = "Random numbers from the context's SFMT source.",
	functions = {
		randSFMT = { "(a: number = nil, b: number = nil) -> value: number", "a uniform random number: in [0, 1) with no argument, [0, a) with one, [a, b) with two" },
		seedSFMT = { "(seed: integer = 0) -> nothing", "restarts the sequence from the seed (32-bit); the same seed gives the same numbers. It starts seeded with the time in seconds" },
	},
}
