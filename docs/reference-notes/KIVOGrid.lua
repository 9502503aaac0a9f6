return {
	about = "A grid space with one tile value per cell, with flip and hide flags.",
	notes = {
		"a tile value is a deck item number (1-based, 0 for an empty cell) plus flags (`KIVOGridSpace.TILE_X_FLIP`, `TILE_Y_FLIP`, `TILE_HIDE`). `setSize` and the init methods clear every cell to 0, and a new grid has no cells: size it before setting tiles. A grid holds at most 16777216 cells (4096 x 4096): a larger size is refused with a log line and changes nothing. Cells outside the grid read 0 and ignore writes (no wrapping).",
	},
	functions = {
		clearTileFlags = { "(x: number, y: number, mask: number) -> nothing", "clears the mask's bits in the cell's value" },
		fill = { "(value: number) -> nothing", "sets every cell to the value" },
		getTile = { "(x: number, y: number) -> value: number", "the cell's value, flags included (0 outside the grid)" },
		getTileFlags = { "(x: number, y: number, mask: number) -> flags: number", "the cell's value with only the mask's bits kept" },
		setRow = { "(row: number, ...: number) -> nothing", "sets the row's cells from column 1 on to the values; values past the row's end are dropped" },
		setTile = { "(x: number, y: number, value: number) -> nothing", "sets the cell's value (item and flags)" },
		setTileFlags = { "(x: number, y: number, mask: number) -> nothing", "sets the mask's bits in the cell's value" },
		streamTilesIn = { "(stream: object) -> bytes: number", "reads every cell's value from the stream (32 bits each, row by row) from any stream object (file, memory, data buffer, reader); returns the bytes read" },
		streamTilesOut = { "(stream: object) -> bytes: number", "writes every cell's value to the stream (32 bits each, row by row); returns the bytes written" },
		toggleTileFlags = { "(x: number, y: number, mask: number) -> nothing", "flips the mask's bits in the cell's value" },
	},
}
