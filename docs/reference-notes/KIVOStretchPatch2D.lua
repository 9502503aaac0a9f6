local include = ...

return {
	about = "A nine-patch: fixed rows and columns keep their size under the prop's scale.",
	notes = {
		"a row's or column's share is a fraction of the patch's height or width (shares usually add up to 1); rows run from the bottom up, columns from the left. Only spans marked stretchable grow when the prop is scaled up; scaled down, all shrink alike. Every item is the same patch with its own texture region (`reserveUVRects`, `setUVRect`).",
	},
	functions = include("deck", {
		reserveColumns = { "(count: number) -> nothing", "makes count columns (set each with `setColumn`)" },
		reserveRows = { "(count: number) -> nothing", "makes count rows (set each with `setRow`)" },
		reserveUVRects = { "(count: number) -> nothing", "makes count texture regions, one per item, each the whole texture" },
		setColumn = { "(column: number, share: number, canStretch: boolean) -> nothing", "column (1-based, from the left) takes the share of the width, and grows with the scale when canStretch is true" },
		setRect = { "(xMin: number, yMin: number, xMax: number, yMax: number) -> nothing", "the patch's rectangle in item units before the prop's scale" },
		setRow = { "(row: number, share: number, canStretch: boolean) -> nothing", "row (1-based, from the bottom) takes the share of the height, and grows with the scale when canStretch is true" },
		setUVRect = { "(item: number, uMin: number, vMin: number, uMax: number, vMax: number) -> nothing", "item's texture region (v runs down the texture: the whole texture upright is 0, 1, 1, 0); logs an error for an item outside 1 to the reserved count" },
	}),
}
