return {
	about = "Builds the game's leg geometry: coloured strokes into a triangulated slab in two vertex buffers.",
	notes = {
		"all twelve arguments are required, the columns table too even when extras is false. The flat buffer's format sets the stride of both buffers: it should be position, normal and colour (28 bytes), the smooth buffer's position and normal.",
	},
	functions = {
		createLegGeometry = { "(flatBuffer: KIVOVertexBuffer, smoothBuffer: KIVOVertexBuffer, segments: table, points: table, size: number, arcTolerance: number, hand: number, depth: number, extras: boolean, extraArcTolerance: number, columnPitch: number, columns: table) -> polygons: table, columnSpans: table",
			"widens the segments ({ x1, y1, x2, y2, r, g, b, a, ... }, colours 0-1) into bands size world units wide each side, notches them at the points ({ x, y, ... }), and writes the outline as a slab 2 x size thick around depth into both buffers (flat normals and colours; blended normals); with extras, also returns the coloured extra polygons ({ r, g, b, a, x, y, ... } each) and the column spans ({ key, lowY, highY, ... }, key a column index string)" },
	},
	values = {
		{ "Hands (for `createLegGeometry`: the plane the slab lies in)", "HAND_LEFT", "HAND_RIGHT" },
	},
}
