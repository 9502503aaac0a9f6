local TODO

return {
	about = "A deck whose items a script draws and bounds through callbacks.",
	functions = {
		setBoundsDeck = { "(a1: KIVOBoundsDeck = nil) -> nothing", TODO },
		setDrawCallback = { "(a1: function) -> nothing", TODO },
		setRect = { "(a1: number, a2: number, a3: number, a4: number) -> nothing", TODO },
		setRectCallback = { "(a1: function) -> nothing", TODO },
		setShader = { "(a1: userdata) -> nothing", TODO },
		setTexture = { "() -> r1: ?", TODO },
		setTotalRectCallback = { "(a1: function) -> nothing", TODO },
	},
}
