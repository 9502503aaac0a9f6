local TODO

return {
	about = "A texture cut into equal tiles, tile n drawn as item n.",
	functions = {
		setBoundsDeck = { "(a1: KIVOBoundsDeck = nil) -> nothing", TODO },
		setQuad = { "() -> nothing", TODO },
		setRect = { "(xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0) -> nothing", TODO },
		setShader = { "(a1: KIVOShader = nil) -> nothing", TODO },
		setTexture = { "() -> r1: ?", TODO },
		setUVQuad = { "() -> nothing", TODO },
		setUVRect = { "(xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0) -> nothing", TODO },
		transform = { "() -> nothing", TODO },
		transformUV = { "() -> nothing", TODO },
	},
}
