return {
	about = "A list of 16-bit vertex indices for a mesh.",
	notes = {
		"`reserve` leaves the new entries undefined: set every one. A mesh whose indices name a vertex past its vertex buffer's end draws nothing (and logs once).",
	},
	functions = {
		release = { "() -> nothing", "lets go of the list and its GL buffer" },
		reserve = { "(count: integer = 0) -> nothing", "a new list of count indices, replacing the old" },
		setIndex = { "(position: integer = 1, vertex: integer = 1) -> nothing", "entry position (1-based) names the vertex (1-based, up to 65536); positions past the count are ignored" },
	},
}
