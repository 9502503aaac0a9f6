return {
	about = "The cells of a grid as a path graph, with flags and heuristics for the search.",
	notes = {
		"`KIVOPathFinder:setGraph(grid)` makes one of these itself; make your own only to share it between finders. Its nodes are the grid's cell addresses, and its neighbours and step costs follow the grid's shape.",
	},
	functions = {
		setGrid = { "(grid: KIVOGrid = nil) -> nothing", "the grid whose cells are searched, their tile values the terrain; nil: none" },
	},
	values = {
		{ "Heuristics (for `KIVOPathFinder:setHeuristic`)", { "MANHATTAN_DISTANCE", "steps along x plus steps along y" }, { "DIAGONAL_DISTANCE", "diagonal steps allowed" }, { "EUCLIDEAN_DISTANCE", "the straight distance between cell centres" } },
		{ "Flags (for `KIVOPathFinder:setFlags`)", { "NO_DIAGONALS", "leave out the diagonal neighbours" } },
	},
}
