-- Functions KIVOGfxQuadDeck2D, KIVOGfxQuadListDeck2D, KIVOGfxQuad2D, KIVOTileDeck2D share.
local TODO

return {
	setBoundsDeck = { "(a1: KIVOBoundsDeck = nil) -> nothing", TODO },
	setQuad = { "(a1: number, a2: number, a3: number, a4: number, a5: number, a6: number, a7: number, a8: number) -> nothing", TODO },
	setQuad = { "(a1: number, a2: number, a3: number, a4: number, a5: number, a6: number, a7: number, a8: number, a9: number) -> nothing", TODO },
	setRect = { "(a1: number, a2: number, a3: number, a4: number) -> nothing", TODO },
	setRect = { "(a1: number, a2: number, a3: number, a4: number, a5: number) -> nothing", TODO },
	setShader = { "(a1: userdata) -> nothing", TODO },
	setTexture = { "() -> r1: ?", TODO },
	setUVQuad = { "(a1: number, a2: number, a3: number, a4: number, a5: number, a6: number, a7: number, a8: number) -> nothing", TODO },
	setUVQuad = { "(a1: number, a2: number, a3: number, a4: number, a5: number, a6: number, a7: number, a8: number, a9: number) -> nothing", TODO },
	setUVRect = { "(a1: number, a2: number, a3: number, a4: number, a5: number) -> nothing", TODO },
	setUVRect = { "(a1: number, a2: number, a3: number, a4: number, yMax: number = 0) -> nothing", TODO },
	transform = { "(a1: userdata) -> nothing", TODO },
	transformUV = { "(a1: userdata) -> nothing", TODO },
}
