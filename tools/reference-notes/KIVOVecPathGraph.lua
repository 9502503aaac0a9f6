local TODO

return {
	about = "Points and the connections between them, as a path graph.",
	functions = {
		areNeighbors = { "(a1: number, a2: number) -> r1: ?", TODO },
		getNode = { "(a1: number) -> r1: ?, r2: ?, r3: ?", TODO },
		getNodeCount = { "() -> r1: ?", TODO },
		reserveNodes = { "(a1: number) -> nothing", TODO },
		setNeighbors = { "(a1: number, a2: number, a3: boolean = true) -> nothing", TODO },
		setNode = { "(a1: number, x: number = 0, y: number = 0, z: number = 0) -> nothing", TODO },
	},
}
