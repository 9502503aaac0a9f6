local include = ...
local corners = "x0: number, y0: number, x1: number, y1: number, x2: number, y2: number, x3: number, y3: number"
local uvCorners = "u0: number, v0: number, u1: number, v1: number, u2: number, v2: number, u3: number, v3: number"

return {
	about = "A sprite sheet: one quad with its own corners and texture region per item.",
	notes = {
		"the setters take the item number first and log an error for an item outside 1 to the reserved count (they do not wrap); drawing does wrap: item n past the count draws item ((n - 1) % count) + 1.",
	},
	functions = include("deck", {
		reserve = { "(count: number) -> nothing", "makes count quads (dropping the old ones), each the unit square -0.5 to 0.5 showing the whole texture" },
		setQuad = { "(item: number, " .. corners .. ") -> nothing", "the item's four corners in item units, in the order left-top, right-top, right-bottom, left-bottom (y up)" },
		setRect = { "(item: number, xMin: number, yMin: number, xMax: number, yMax: number) -> nothing", "the item's quad as a rectangle in item units" },
		setUVQuad = { "(item: number, " .. uvCorners .. ") -> nothing", "the texture coordinates of the item's four corners, in the corner order of `setQuad`" },
		setUVRect = { "(item: number, uMin: number, vMin: number, uMax: number, vMax: number) -> nothing", "the item's texture region as a rectangle; v runs down the texture, so the whole texture upright is 0, 1, 1, 0" },
		transform = { "(transform: KIVOTransform) -> nothing", "moves every item's corners through the transform's current local-to-world matrix (updated now), for good" },
		transformUV = { "(transform: KIVOTransform) -> nothing", "moves every item's texture coordinates through the transform's current local-to-world matrix, for good" },
	}),
}
