local TODO

return {
	about = "A vertex buffer drawn whole, in vertex order or through an index buffer.",
	functions = {
		setBoundsDeck = { "(a1: KIVOBoundsDeck = nil) -> nothing", TODO },
		setIndexBuffer = { "(a1: KIVOIndexBuffer = nil) -> nothing", TODO },
		setPenWidth = { "(a1: number) -> nothing", TODO },
		setPointSize = { "(a1: number) -> nothing", TODO },
		setPrimType = { "(a1: number) -> nothing", TODO },
		setShader = { "(a1: userdata) -> nothing", TODO },
		setTexture = { "() -> r1: ?", TODO },
		setVertexBuffer = { "(a1: KIVOVertexBuffer = nil) -> nothing", TODO },
	},
}
