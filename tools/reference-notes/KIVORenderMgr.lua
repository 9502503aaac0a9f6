local TODO

return {
	about = "What is drawn each frame: the render table of the screen's frame buffer.",
	functions = {
		affirmRenderTable = { "() -> ?", TODO },
		clearRenderStack = { "() -> ?", TODO },
		getBufferTable = { "() -> r1: ?", TODO },
		getPerformanceDrawCount = { "() -> r1: ?", TODO },
		getRenderTable = { "() -> r1: ?", TODO },
		grabNextFrame = { "(a2: KIVOImage = nil, a3: function = nil) -> nothing", TODO },
		popRenderPass = { "() -> ?", TODO },
		pushRenderPass = { "() -> ?", TODO },
		removeRenderPass = { "() -> ?", TODO },
		setBufferTable = { "() -> nothing", TODO },
		setRenderTable = { "() -> nothing", TODO },
		-- was grabNextFrame: copies the next drawn frame into an image and calls back
		-- was pushRenderPass: adds a layer (or other renderable) to be drawn each frame, after those already there
	},
}
