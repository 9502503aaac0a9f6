local TODO

return {
	about = "A nine-patch: fixed rows and columns keep their size under the prop's scale.",
	functions = {
		reserveColumns = { "(a1: number = 0) -> nothing", TODO },
		reserveRows = { "(a1: number = 0) -> nothing", TODO },
		reserveUVRects = { "(a1: number = 0) -> nothing", TODO },
		setBoundsDeck = { "(a1: KIVOBoundsDeck = nil) -> nothing", TODO },
		setColumn = { "() -> nothing", TODO },
		setRect = { "(xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0) -> nothing", TODO },
		setRow = { "() -> nothing", TODO },
		setShader = { "(a1: KIVOShader = nil) -> nothing", TODO },
		setTexture = { "() -> r1: ?", TODO },
		setUVRect = { "(a1: number = 1, xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0) -> nothing", TODO },
	},
}
