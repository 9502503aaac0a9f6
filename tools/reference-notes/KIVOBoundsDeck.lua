local TODO

return {
	about = "Boxes standing in for another deck's item bounds for culling and picking; draws nothing.",
	functions = {
		reserveBounds = { "(a1: number) -> nothing", TODO },
		reserveIndices = { "(a1: number) -> nothing", TODO },
		setBounds = { "(a1: number) -> nothing", TODO },
		setBoundsDeck = { "(a1: KIVOBoundsDeck = nil) -> nothing", TODO },
		setIndex = { "(a1: number, a2: number = 1) -> nothing", TODO },
		setShader = { "(a1: userdata) -> nothing", TODO },
		setTexture = { "() -> r1: ?", TODO },
	},
}
