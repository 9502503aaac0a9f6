local include = ...

return {
	about = "Vertex bytes of its own, described by a vertex format, for meshes.",
	notes = {
		"fill it in this order: `setFormat`, `reserveVerts` (or `reserve`), write each vertex's values in the format's attribute order (`writeFloat`, `writeColor32`, ...), then `bless()`; writes past the reserved room are dropped. A mesh draws only the vertices counted by the last `bless`, and its bounds come from it; to refill, `reset()`, write and `bless()` again.",
	},
	functions = include("stream", {
		bless = { "() -> nothing", "counts the vertices written so far and computes their bounds (what a mesh draws and culls by); marks the GL copy for upload" },
		getAge = { "() -> frames: integer", "the number of frames since the buffer was last bound for drawing" },
		release = { "() -> nothing", "lets go of the bytes, the GL buffers and the format" },
		reserve = { "(bytes: integer = 0) -> nothing", "room for this many bytes, emptied and the cursor at the start (forgets the vertex count)" },
		reserveVBOs = { "(count: integer = 0) -> nothing", "uploads into a ring of count GL buffers (at most 16), one further along at each upload, for vertices refilled while earlier ones may still be drawing; 0: none" },
		reserveVerts = { "(count: integer = 0) -> nothing", "room for count vertices of the format (nothing without a format)" },
		reset = { "() -> nothing", "puts the cursor back at the start, to write the vertices again (the room stays)" },
		setFormat = { "(format: KIVOVertexFormat = nil) -> nothing", "the layout of one vertex; nil: none (nothing is drawn)" },
		softRelease = { "(age: integer = 0) -> released: boolean", "frees the GL buffers when not bound for at least age frames, keeping the bytes to upload again at the next use; whether it did" },
		writeColor32 = { "(r: number = 1, g: number = 1, b: number = 1, a: number = 1) -> nothing", "writes the colour (0 to 1 each) as four bytes, red first" },
	}),
	values = {
		{ "Seek origins (for `seek`)", { "SEEK_SET", "from the start" }, { "SEEK_CUR", "from the cursor" }, { "SEEK_END", "from the end" } },
	},
}
