local TODO

return {
	about = "A rectangle that clips the props that name it.",
	functions = {
		getRect = { "() -> r1: ?, r2: ?, r3: ?, r4: ?", TODO },
		setRect = { "(xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0) -> nothing", TODO },
		setScissorRect = { "(a1: KIVOScissorRect = nil) -> nothing", TODO },
	},
}
