local TODO

return {
	about = "Incremental A* over a grid or point graph, with a budget of iterations per call.",
	functions = {
		findPath = { "(a1: number = -1) -> r1: ?", TODO },
		getGraph = { "() -> r1: ?", TODO },
		getPathEntry = { "(a1: number) -> r1: ?", TODO },
		getPathSize = { "() -> r1: ?", TODO },
		init = { "(a1: number, a2: number) -> nothing", TODO },
		reserveTerrainWeights = { "(a1: number) -> nothing", TODO },
		setFlags = { "(a1: number = 0) -> nothing", TODO },
		setGraph = { "(a1: KIVOGrid = nil) -> nothing", TODO },
		setHeuristic = { "(a1: number = 0) -> nothing", TODO },
		setTerrainDeck = { "(a1: KIVOPathTerrainDeck = nil) -> nothing", TODO },
		setTerrainMask = { "(a1: number = 0xFFFFFFFF) -> nothing", TODO },
		setTerrainWeight = { "(a1: number, a2: number, a3: number) -> nothing", TODO },
		setWeight = { "(a1: number = 1, a2: number = 1) -> nothing", TODO },
		-- was findPath: runs the search for a number of iterations (all when none); true while it is not done
	},
}
