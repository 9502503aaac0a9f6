local include = ...
local corners = "x0: number, y0: number, x1: number, y1: number, x2: number, y2: number, x3: number, y3: number"
local uvCorners = "u0: number, v0: number, u1: number, v1: number, u2: number, v2: number, u3: number, v3: number"

return {
	about = "Composite sprites: each item a list of quad pairs drawn in order.",
	notes = {
		"build it in this order: reserve the quads, UV quads, pairs and lists, set the quads, then the pairs (each naming a UV quad and a quad), then the lists (each a run of pairs); item n draws list n. All numbers are 1-based. `setList` wraps its list and pair numbers silently; the other setters log an error for a number outside what was reserved.",
	},
	functions = include("deck", {
		reserveLists = { "(count: number) -> nothing", "makes count lists (items), each empty" },
		reservePairs = { "(count: number) -> nothing", "makes count pairs, each unset" },
		reserveQuads = { "(count: number) -> nothing", "makes count quads, each with all corners at 0" },
		reserveUVQuads = { "(count: number) -> nothing", "makes count UV quads, each with all corners at 0" },
		setList = { "(list: number, firstPair: number, pairCount: number) -> nothing", "list (the item) draws pairCount pairs from firstPair on, in order (later ones on top); a run past the last pair wraps to the first" },
		setPair = { "(pair: number, uvQuad: number, quad: number) -> nothing", "pair draws the texture region uvQuad on the corners of quad" },
		setQuad = { "(quad: number, " .. corners .. ") -> nothing", "the quad's four corners in item units, in the order left-top, right-top, right-bottom, left-bottom (y up)" },
		setRect = { "(quad: number, xMin: number, yMin: number, xMax: number, yMax: number) -> nothing", "the quad as a rectangle in item units" },
		setUVQuad = { "(uvQuad: number, " .. uvCorners .. ") -> nothing", "the UV quad's four texture coordinates, in the corner order of `setQuad`" },
		setUVRect = { "(uvQuad: number, uMin: number, vMin: number, uMax: number, vMax: number) -> nothing", "the UV quad as a rectangle; v runs down the texture, so the whole texture upright is 0, 1, 1, 0" },
		transform = { "(transform: KIVOTransform) -> nothing", "moves every quad's corners through the transform's current local-to-world matrix (updated now), for good" },
		transformUV = { "(transform: KIVOTransform) -> nothing", "moves every UV quad through the transform's current local-to-world matrix, for good" },
	}),
}
