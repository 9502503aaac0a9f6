local TODO

return {
	about = "A sprite sheet: one quad with its own corners and texture region per item.",
	functions = {
		reserve = { "(a1: number) -> nothing", TODO },
		setBoundsDeck = { "(a1: KIVOBoundsDeck = nil) -> nothing", TODO },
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
