local TODO

return {
	about = "Composite sprites: each item a list of quad pairs drawn in order.",
	functions = {
		reserveLists = { "(a1: number) -> nothing", TODO },
		reservePairs = { "(a1: number) -> nothing", TODO },
		reserveQuads = { "(a1: number) -> nothing", TODO },
		reserveUVQuads = { "(a1: number) -> nothing", TODO },
		setBoundsDeck = { "(a1: KIVOBoundsDeck = nil) -> nothing", TODO },
		setList = { "(a1: number, a2: number, a3: number) -> nothing", TODO },
		setPair = { "(a1: number, a2: number, a3: number) -> nothing", TODO },
		setQuad = { "(a1: number, a2: number, a3: number, a4: number, a5: number, a6: number, a7: number, a8: number, a9: number) -> nothing", TODO },
		setRect = { "(a1: number, a2: number, a3: number, a4: number, a5: number) -> nothing", TODO },
		setShader = { "(a1: userdata) -> nothing", TODO },
		setTexture = { "() -> r1: ?", TODO },
		setUVQuad = { "(a1: number, a2: number, a3: number, a4: number, a5: number, a6: number, a7: number, a8: number, a9: number) -> nothing", TODO },
		setUVRect = { "(a1: number, a2: number, a3: number, a4: number, a5: number) -> nothing", TODO },
		transform = { "(a1: userdata) -> nothing", TODO },
		transformUV = { "(a1: userdata) -> nothing", TODO },
	},
}
