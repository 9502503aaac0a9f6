local TODO

return {
	about = "A nine-patch: fixed rows and columns keep their size under the prop's scale.",
	functions = {
		reserveColumns = { "(a1: number) -> nothing", TODO },
		reserveRows = { "(a1: number) -> nothing", TODO },
		reserveUVRects = { "(a1: number) -> nothing", TODO },
		setBoundsDeck = { "(a1: KIVOBoundsDeck = nil) -> nothing", TODO },
		setColumn = { "(a1: number, a2: number, a3: boolean) -> nothing", TODO },
		setRect = { "(a1: number, a2: number, a3: number, a4: number) -> nothing", TODO },
		setRow = { "(a1: number, a2: number, a3: boolean) -> nothing", TODO },
		setShader = { "(a1: userdata) -> nothing", TODO },
		setTexture = { "() -> r1: ?", TODO },
		setUVRect = { "(a1: number, a2: number, a3: number, a4: number, a5: number) -> nothing", TODO },
	},
}
