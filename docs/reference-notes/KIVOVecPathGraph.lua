return {
	about = "Points and the connections between them, as a path graph.",
	notes = {
		"node ids are 1-based; the methods log an error for an id outside 1 to the reserved count. Connections are two-way and stored as a table of count x count flags, so keep graphs to a few thousand nodes.",
	},
	functions = {
		areNeighbors = { "(id1: number, id2: number) -> connected: boolean", "whether the two nodes are connected" },
		getNode = { "(id: number) -> x: number, y: number, z: number", "the node's position" },
		getNodeCount = { "() -> count: number", "the number of nodes reserved" },
		reserveNodes = { "(count: number) -> nothing", "makes count nodes at the origin, none connected (dropping the old ones)" },
		setNeighbors = { "(id1: number, id2: number, connected: boolean = true) -> nothing", "connects the two nodes both ways (or disconnects them with false)" },
		setNode = { "(id: number, x: number = 0, y: number = 0, z: number = 0) -> nothing", "the node's position; steps cost their straight distance" },
	},
}
