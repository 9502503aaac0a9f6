local include = ...

return {
	about = "Boxes standing in for another deck's item bounds for culling and picking; draws nothing.",
	notes = {
		"`setBounds` numbers boxes, not items: items reach boxes through the index table (`reserveIndices`, `setIndex`), which starts with item n on box n.",
	},
	functions = include("deck", {
		reserveBounds = { "(count: number) -> nothing", "makes count boxes (dropping the old ones), each the unit cube -0.5 to 0.5 until `setBounds` sets it" },
		reserveIndices = { "(count: number) -> nothing", "makes the index table of count items, item n on box n (dropping the old table); items past the count wrap around it" },
		setBounds = { "(box: number, xMin: number = 0, yMin: number = 0, zMin: number = 0, xMax: number = 0, yMax: number = 0, zMax: number = 0) -> nothing", "sets box (1-based) to the given extent in item units, min and max put in order per axis; a box past the reserved count is ignored" },
		setIndex = { "(item: number, box: number = 1) -> nothing", "item (1-based) takes its bounds from box (1-based; a box past the count wraps); an item past the table is ignored" },
	}),
}
