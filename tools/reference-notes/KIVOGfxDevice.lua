local include = ...
local TODO

return {
	about = "The graphics device: clear colour, pen, the frame buffer of the screen.",
	functions = include("node", {
		getFrameBuffer = { "() -> r1: ?", TODO },
		getMaxTextureUnits = { "() -> r1: ?", TODO },
		getViewSize = { "() -> r1: ?, r2: ?", TODO },
		isProgrammable = { "() -> r1: ?", TODO },
		setClearColor = { "(a2: KIVOColor = nil, g: number = 0.0, b: number = 0.0, a: number = 1.0) -> nothing", TODO },
		setDefaultTexture = { "(a1: KIVOTextureBase = nil) -> r1: ?", TODO },
		setPenColor = { "(a1: number = 1, a2: number = 1, a3: number = 1, a4: number = 1) -> nothing", TODO },
		setPenWidth = { "(a1: number = 1) -> nothing", TODO },
		setPointSize = { "() -> nothing", TODO },
		-- was setClearColor: the colour the screen is cleared to before each frame (r, g, b, a from 0 to 1)
	}),
}
