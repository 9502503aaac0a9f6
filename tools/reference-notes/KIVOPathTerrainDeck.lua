local TODO

return {
	about = "Terrain kinds for path searches: masks and costs.",
	functions = {
		getMask = { "(a1: number = 1) -> r1: ?", TODO },
		getTerrainVec = { "(a1: number = 1) -> nothing", TODO },
		reserve = { "(a1: number = 0, a2: number = 0) -> nothing", TODO },
		setMask = { "(a1: number = 1, a2: number = 0) -> nothing", TODO },
		setTerrainVec = { "(a1: number = 1) -> nothing", TODO },
	},
}
