local TODO

return {
	about = "Stamps of grid cells drawn as deck items.",
	functions = {
		reserveBrushes = { "(a1: number) -> nothing", TODO },
		setBoundsDeck = { "(a1: KIVOBoundsDeck = nil) -> nothing", TODO },
		setBrush = { "(a1: number, a2: number, a3: number, a4: number, a5: number, a6: number = 0, a7: number = 0) -> nothing", TODO },
		setDeck = { "(a1: KIVODeck = nil) -> nothing", TODO },
		setGrid = { "(a1: KIVOGrid = nil) -> nothing", TODO },
		setRemapper = { "(a1: KIVODeckRemapper = nil) -> nothing", TODO },
		setShader = { "(a1: userdata) -> nothing", TODO },
		setTexture = { "() -> r1: ?", TODO },
	},
}
