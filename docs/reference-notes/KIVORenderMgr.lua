return {
	about = "What is drawn each frame: the frame buffers drawn before the screen, and the screen's render table.",
	notes = {
		"nothing is drawn until a layer is in the screen's render table: `KIVORenderMgr.setRenderTable{ layer }` or `KIVORenderMgr.pushRenderPass(layer)`. Both edit the same table as `KIVOGfxDevice.getFrameBuffer():setRenderTable`.",
	},
	functions = {
		affirmRenderTable = { "() -> renderTable: table", "the screen's render table, made empty and set first when there is none" },
		clearRenderStack = { "() -> nothing", "empties the screen: sets no render table" },
		getBufferTable = { "() -> bufferTable: table", "the frame buffers drawn before the screen, as set (nil while none is)" },
		getPerformanceDrawCount = { "() -> count: integer", "the number of GL draw calls the last whole frame took (every buffer and the screen)" },
		getRenderTable = { "() -> renderTable: table", "the screen's render table (nil while none is set)" },
		grabNextFrame = { "(image: KIVOImage = nil, callback: function = nil) -> nothing", "copies the next frame drawn on screen into the image, then calls callback (the screen's `grabNextFrame`)" },
		popRenderPass = { "() -> nothing", "takes the last entry out of the screen's render table" },
		pushRenderPass = { "(pass: object) -> nothing", "adds a layer (or other renderable) to the screen's render table, drawn after those already there" },
		removeRenderPass = { "(pass: object) -> nothing", "takes the first entry that is pass out of the screen's render table" },
		setBufferTable = { "(bufferTable: table = nil) -> nothing", "the frame buffers (frame buffer textures) drawn, in order, before the screen each frame; nested tables are walked in place" },
		setRenderTable = { "(renderTable: table = nil) -> nothing", "the layers drawn on screen each frame, in order (the screen's `setRenderTable`)" },
	},
}
