local TODO

return {
	about = "Edge lists giving item bounds; draws nothing.",
	functions = {
		reserveSurfaceLists = { "(a1: number) -> nothing", TODO },
		reserveSurfaces = { "(a1: number, a2: number) -> nothing", TODO },
		setBoundsDeck = { "(a1: KIVOBoundsDeck = nil) -> nothing", TODO },
		setShader = { "(a1: userdata) -> nothing", TODO },
		setSurface = { "(a1: number, a2: number, a3: number, a4: number, a5: number, a6: number) -> nothing", TODO },
		setTexture = { "() -> r1: ?", TODO },
	},
}
