return {
	about = "Incremental A* over a grid or point graph, with a budget of iterations per call.",
	notes = {
		"node ids are 1-based: on a grid a node is a cell address (`grid:getCellAddr(x, y)`), on a `KIVOVecPathGraph` a node number. `init` starts a search; call `findPath` until it returns false (spread over frames with a budget), then read the path: an empty one means the target cannot be reached. On a grid, cells holding 0 or a hidden tile block the way.",
	},
	functions = {
		findPath = { "(iterations: number = -1) -> searching: boolean", "runs the search for at most the number of iterations (all it needs when less than 1); true while it is not done, false once the path is found or none exists" },
		getGraph = { "() -> graph: object", "the graph searched (for a grid, the `KIVOGridPathGraph` made for it), or nothing" },
		getPathEntry = { "(index: number) -> node: number", "the 1-based node id of path entry index, entry 1 the start and the last the target; nothing past the path" },
		getPathSize = { "() -> size: number", "the number of nodes in the path found, start and target included (0 while none is)" },
		init = { "(start: number, target: number) -> nothing", "sets the start and target node ids (1-based) and restarts the search, clearing the path" },
		reserveTerrainWeights = { "(count: number) -> nothing", "makes count terrain weights, one per component of the terrain deck's vectors" },
		setFlags = { "(flags: number = 0) -> nothing", "flags the graph reads (`KIVOGridPathGraph.NO_DIAGONALS`)" },
		setGraph = { "(graph: KIVOGrid|KIVOVecPathGraph|KIVOGridPathGraph = nil) -> nothing", "the graph to search; a grid is wrapped in a new grid path graph; anything else (or nil) leaves none" },
		setHeuristic = { "(heuristic: number = KIVOGridPathGraph.MANHATTAN_DISTANCE) -> nothing", "the estimate a grid graph uses (the _DISTANCE constants); a point graph always uses the straight distance" },
		setTerrainDeck = { "(terrainDeck: KIVOPathTerrainDeck = nil) -> nothing", "the terrain kinds a grid's tile values name (masks and costs); nil: every non-empty cell is passable at no extra cost" },
		setTerrainMask = { "(mask: number = 0xFFFFFFFF) -> nothing", "a cell is passable when its terrain's mask shares a bit with this mask" },
		setTerrainWeight = { "(index: number, deltaScale: number, penaltyScale: number) -> nothing", "weighs component index (1-based) of the terrain vectors: deltaScale the change along a step, penaltyScale its mean over the step; an index past the reserved count is ignored" },
		setWeight = { "(gWeight: number = 1, hWeight: number = 1) -> nothing", "scales the step costs (g) and the estimate (h): a larger h searches faster but finds longer paths" },
	},
}
