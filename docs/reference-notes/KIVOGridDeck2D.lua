local include = ...

return {
	about = "Stamps of grid cells drawn as deck items.",
	notes = {
		"each item is a brush: a block of cells of the grid set with `setGrid`, drawn with the deck set with `setDeck` at the grid's cell size. Set the grid and the deck before drawing; an item past the reserved brushes wraps around them.",
	},
	functions = include("deck", {
		reserveBrushes = { "(count: number) -> nothing", "makes count brushes (items), each empty" },
		setBrush = { "(item: number, x: number, y: number, width: number, height: number, xOff: number = 0, yOff: number = 0) -> nothing", "item (1-based) draws the width x height cells from cell (x, y) (1-based) on, the block placed at the item's origin and moved by the offset (item units, not scaled); an item past the reserved count is ignored" },
		setDeck = { "(deck: object = nil) -> nothing", "the deck the cells' tile values are drawn from; nil: none" },
		setGrid = { "(grid: KIVOGrid = nil) -> nothing", "the grid whose cells the brushes stamp; nil: none" },
		setRemapper = { "(remapper: KIVODeckRemapper = nil) -> nothing", "remaps the cells' tile values before drawing; nil: none" },
	}),
}
