local TODO

return {
	about = "The cells of a grid as a path graph, with flags and heuristics for the search.",
	functions = {
		setGrid = { "(a1: KIVOGrid = nil) -> nothing", TODO },
	},
}
