local TODO

return {
	about = "A vertex buffer drawn whole, in vertex order or through an index buffer.",
	functions = {
		setBoundsDeck = { "(a1: KIVOBoundsDeck = nil) -> nothing", TODO },
		setIndexBuffer = { "(a1: KIVOIndexBuffer = nil) -> nothing", TODO },
		setPenWidth = { "(a1: number = 1) -> nothing", TODO },
		setPointSize = { "(a1: number = 1) -> nothing", TODO },
		setPrimType = { "(a1: number = 0) -> nothing", TODO },
		setShader = { "(a1: KIVOShader = nil) -> nothing", TODO },
		setTexture = { "() -> r1: ?", TODO },
		setVertexBuffer = { "(a1: KIVOVertexBuffer = nil) -> nothing", TODO },
	},
}
