local include = ...

return {
	about = "A texture cut into equal tiles, tile n drawn as item n.",
	notes = {
		"`setSize(cols, rows)` lays the tiles out in texture coordinates (0 to 1): by default each tile is 1/cols by 1/rows of the texture, and further arguments (cellWidth, cellHeight, xOff, yOff, tileWidth, tileHeight) cut margins and gutters. Tiles are numbered from 1 along the top row of the texture, row by row; numbers past cols x rows wrap to tile 1. Every tile is drawn on the deck's one quad (`setRect`, the unit square by default).",
	},
	functions = include("deck", {
	}),
}
