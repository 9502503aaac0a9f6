local TODO

return {
	about = "A render target with its clear colour and the render table drawn into it each frame.",
	functions = {
		getPerformanceDrawCount = { "() -> r1: ?", TODO },
		getRenderTable = { "() -> r1: ?", TODO },
		grabNextFrame = { "(a1: KIVOImage = nil, a2: function = nil) -> nothing", TODO },
		onRender = { "(a1: function = nil) -> nothing", TODO },
		setClearColor = { "(a1: KIVOColor = nil, g: number = 0.0, b: number = 0.0, a: number = 1.0) -> nothing", TODO },
		setClearDepth = { "(a1: boolean = false) -> nothing", TODO },
		setRenderTable = { "() -> nothing", TODO },
	},
}
