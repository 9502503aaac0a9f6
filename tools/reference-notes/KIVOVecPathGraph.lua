local TODO

return {
	about = "Points and the connections between them, as a path graph.",
	functions = {
		areNeighbors = { "() -> r1: ?", TODO },
		getNode = { "() -> r1: ?, r2: ?, r3: ?", TODO },
		getNodeCount = { "() -> r1: ?", TODO },
		reserveNodes = { "(a1: number = 0) -> nothing", TODO },
		setNeighbors = { "(a3: boolean = true) -> nothing", TODO },
		setNode = { "(x: number = 0, y: number = 0, z: number = 0) -> nothing", TODO },
	},
}
