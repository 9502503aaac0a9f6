return {
	about = "A grid whose cells also carry a colour, an alpha and a scale.",
	notes = {
		"a cell's colour is a palette number used as given (not 1-based into anything): 0 is white, n is the colour set with `setPalette(n, ...)`. `setSize` and the init methods reset the palette to white and every cell to colour 0, alpha 1 and scale 1; colours, alphas, scales and the palette are not saved: a grid read back by the deserializer has its tiles, with every cell white, alpha 1 and scale 1.",
	},
	functions = {
		fillAlpha = { "(alpha: number) -> nothing", "sets every cell's alpha (it multiplies the alpha of the cell's colour)" },
		fillColor = { "(color: number) -> nothing", "sets every cell's palette number" },
		fillScale = { "(scale: number) -> nothing", "sets every cell's scale (it multiplies the tile's width and height)" },
		getAlpha = { "(x: number, y: number) -> alpha: number", "the cell's alpha" },
		getColor = { "(x: number, y: number) -> color: number", "the cell's palette number" },
		getPalette = { "(index: number) -> r: number, g: number, b: number, a: number", "the palette colour; white for an index past the palette or below 0" },
		getScale = { "(x: number, y: number) -> scale: number", "the cell's scale" },
		setAlpha = { "(x: number, y: number, alpha: number) -> nothing", "sets the cell's alpha" },
		setColor = { "(x: number, y: number, color: number) -> nothing", "sets the cell's palette number (0: white)" },
		setPalette = { "(index: number, r: number, g: number, b: number, a: number = 1) -> nothing", "sets palette colour index (0 to 1 per component), growing the palette with white entries (at most 65536, so index up to 65535; past that it is logged and ignored); a negative index is ignored" },
		setRowAlpha = { "(row: number, ...: number) -> nothing", "sets the alphas of the row's cells from column 1 on" },
		setRowColor = { "(row: number, ...: number) -> nothing", "sets the palette numbers of the row's cells from column 1 on" },
		setRowScale = { "(row: number, ...: number) -> nothing", "sets the scales of the row's cells from column 1 on" },
		setScale = { "(x: number, y: number, scale: number) -> nothing", "sets the cell's scale" },
	},
}
