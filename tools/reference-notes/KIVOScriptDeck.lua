local TODO

return {
	about = "A deck whose items a script draws and bounds through callbacks.",
	functions = {
		setBoundsDeck = { "(a1: KIVOBoundsDeck = nil) -> nothing", TODO },
		setDrawCallback = { "() -> nothing", TODO },
		setRect = { "(xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0) -> nothing", TODO },
		setRectCallback = { "() -> nothing", TODO },
		setShader = { "(a1: KIVOShader = nil) -> nothing", TODO },
		setTexture = { "() -> r1: ?", TODO },
		setTotalRectCallback = { "() -> nothing", TODO },
	},
}
