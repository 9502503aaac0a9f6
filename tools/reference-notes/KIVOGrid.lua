local TODO

return {
	about = "A grid space with one tile value per cell, with flip and hide flags.",
	functions = {
		clearTileFlags = { "(a1: number, a2: number, a3: number) -> nothing", TODO },
		fill = { "(a1: number) -> nothing", TODO },
		getTile = { "(a1: number, a2: number) -> r1: ?", TODO },
		getTileFlags = { "(a1: number, a2: number, a3: number) -> r1: ?", TODO },
		setRow = { "(a1: number) -> nothing", TODO },
		setTile = { "(a1: number, a2: number, a3: number) -> nothing", TODO },
		setTileFlags = { "(a1: number, a2: number, a3: number) -> nothing", TODO },
		streamTilesIn = { "(a1: userdata) -> nothing", TODO },
		streamTilesOut = { "(a1: userdata) -> nothing", TODO },
		toggleTileFlags = { "(a1: number, a2: number, a3: number) -> nothing", TODO },
	},
}
