return {
	about = "A render target with its clear colour and the render table drawn into it each frame.",
	notes = {
		"a frame buffer draws only what its render table holds: set it with `setRenderTable{ layer1, layer2 }` (drawn in that order; nested tables are walked in place). The table is read each frame, so changing it changes what is drawn, but a value that is neither an object nor a table ends it.",
	},
	functions = {
		getPerformanceDrawCount = { "() -> count: integer", "the number of GL draw calls the last frame drawn into this buffer took" },
		getRenderTable = { "() -> renderTable: table", "the render table as set (nil while none is)" },
		grabNextFrame = { "(image: KIVOImage = nil, callback: function = nil) -> nothing", "copies the next frame drawn into the image (RGBA, top row first), then calls callback with no arguments; without an image the one given before is used, and without one at all nothing is grabbed" },
		onRender = { "(callback: function = nil) -> nothing", "calls callback (no arguments) after every frame drawn into this buffer; nil: no more" },
		setClearColor = { "(colorOrR: KIVOColor|number = nil, g: number = 0, b: number = 0, a: number = 1) -> nothing", "clears to the colour node's colour, or to r, g, b, a (0 to 1), before each frame; no arguments: no colour clear" },
		setClearDepth = { "(clear: boolean = false) -> nothing", "whether the depth buffer is cleared before each frame" },
		setRenderTable = { "(renderTable: table = nil) -> nothing", "the layers (and other renderables) drawn into this buffer each frame, in order; nil: nothing" },
	},
}
