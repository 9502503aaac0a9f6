local TODO

return {
	about = "How a run of text looks: font, size, scale and colour.",
	functions = {
		getColor = { "() -> r1: ?, r2: ?, r3: ?, r4: ?", TODO },
		getFont = { "() -> r1: ?", TODO },
		getScale = { "() -> r1: ?", TODO },
		getSize = { "() -> r1: ?", TODO },
		setColor = { "(a1: number, a2: number, a3: number, a: number = 1) -> nothing", TODO },
		setFont = { "(a1: KIVOFont = nil) -> nothing", TODO },
		setScale = { "(a1: number = 1) -> nothing", TODO },
		setSize = { "(a1: number, a2: number = 72) -> nothing", TODO },
	},
}
