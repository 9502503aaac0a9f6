local include = ...

return {
	about = "The graphics device: clear colour, pen, the frame buffer of the screen.",
	notes = {
		"the pen (`setPenColor`, `setPenWidth`) is what `KIVODraw` and the debug lines draw with; props set their own colour, so the pen changes nothing they draw.",
	},
	functions = include("node", {
		getFrameBuffer = { "() -> frameBuffer: KIVOFrameBuffer", "the screen's frame buffer (its render table is what is drawn on screen)" },
		getMaxTextureUnits = { "() -> count: integer", "how many textures a draw can bind at once (0 before the GL context is set up)" },
		getViewSize = { "() -> width: integer, height: integer", "the size in pixels of the frame buffer being drawn into (the screen outside a draw)" },
		isProgrammable = { "() -> programmable: boolean", "whether the GL context runs shaders" },
		setClearColor = { "(colorOrR: KIVOColor|number = nil, g: number = 0, b: number = 0, a: number = 1) -> nothing", "the colour the screen is cleared to before each frame: a colour node's, or r, g, b, a (0 to 1); no arguments: not cleared" },
		setDefaultTexture = { "(texture: KIVOTexture|KIVOImage|KIVODataBuffer|string = nil) -> texture: KIVOTexture", "the texture drawn in place of one that holds nothing (not loaded, or failed); anything but a texture is loaded into a new one, returned; nothing when none was stored" },
		setPenColor = { "(r: number = 1, g: number = 1, b: number = 1, a: number = 1) -> nothing", "the colour immediate drawing gives each vertex (0 to 1)" },
		setPenWidth = { "(width: number = 1) -> nothing", "the GL line width, in pixels" },
		setPointSize = { "(size: number = 1) -> nothing", "does nothing" },
	}),
	values = {
		{ "Events (for `setListener`)", { "EVENT_RESIZE", "the view changed size; the listener gets width and height in pixels" } },
	},
}
