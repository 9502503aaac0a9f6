local TODO

return {
	about = "Edge lists giving item bounds; draws nothing.",
	functions = {
		reserveSurfaceLists = { "(a1: number = 0) -> nothing", TODO },
		reserveSurfaces = { "(a1: number = 1, a2: number = 0) -> nothing", TODO },
		setBoundsDeck = { "(a1: KIVOBoundsDeck = nil) -> nothing", TODO },
		setShader = { "(a1: KIVOShader = nil) -> nothing", TODO },
		setSurface = { "(a1: number = 1, a2: number = 1, a3: number = 0, a4: number = 0, a5: number = 0, a6: number = 0) -> nothing", TODO },
		setTexture = { "() -> r1: ?", TODO },
	},
}
