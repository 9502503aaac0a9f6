local TODO

return {
	about = "Terrain kinds for path searches: masks and costs.",
	functions = {
		getMask = { "(a1: number) -> r1: ?", TODO },
		getTerrainVec = { "(a1: number) -> nothing", TODO },
		reserve = { "(a1: number, a2: number = 0) -> nothing", TODO },
		setMask = { "(a1: number, a2: number) -> nothing", TODO },
		setTerrainVec = { "(a1: number) -> nothing", TODO },
	},
}
