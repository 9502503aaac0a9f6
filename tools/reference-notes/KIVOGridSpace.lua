local TODO

return {
	about = "The geometry of a rectangular, diamond, oblique or hex grid: cells, addresses and locations.",
	functions = {
		cellAddrToCoord = { "(a1: number) -> r1: ?, r2: ?", TODO },
		getCellAddr = { "(a1: number, a2: number) -> r1: ?", TODO },
		getCellSize = { "() -> r1: ?, r2: ?", TODO },
		getOffset = { "() -> r1: ?, r2: ?", TODO },
		getSize = { "() -> r1: ?, r2: ?", TODO },
		getTileLoc = { "(a1: number, a2: number, a3: number = TILE_CENTER) -> r1: ?, r2: ?", TODO },
		getTileSize = { "() -> r1: ?, r2: ?", TODO },
		initDiamondGrid = { "(a1: number, a2: number) -> nothing", TODO },
		initHexGrid = { "(a1: number, a2: number, a3: number = 1, a4: number = 0, a5: number = 0) -> nothing", TODO },
		initObliqueGrid = { "(a1: number, a2: number) -> nothing", TODO },
		initRectGrid = { "(a1: number, a2: number) -> nothing", TODO },
		locToCellAddr = { "(a1: number, a2: number) -> r1: ?", TODO },
		locToCoord = { "(a1: number, a2: number) -> r1: ?, r2: ?", TODO },
		setRepeat = { "(a1: boolean = true, a2: boolean = repeatX) -> nothing", TODO },
		setShape = { "(a1: number = RECT_SHAPE) -> nothing", TODO },
		setSize = { "(a1: number, a2: number) -> nothing", TODO },
		wrapCoord = { "(a1: number, a2: number) -> r1: ?, r2: ?", TODO },
	},
}
