local TODO

return {
	about = "A grid whose cells also carry a colour, an alpha and a scale.",
	functions = {
		fillAlpha = { "(a1: number) -> nothing", TODO },
		fillColor = { "(a1: number) -> nothing", TODO },
		fillScale = { "(a1: number) -> nothing", TODO },
		getAlpha = { "(a1: number, a2: number) -> nothing", TODO },
		getColor = { "(a1: number, a2: number) -> nothing", TODO },
		getPalette = { "(a1: number) -> r1: ?, r2: ?, r3: ?, r4: ?", TODO },
		getScale = { "(a1: number, a2: number) -> nothing", TODO },
		setAlpha = { "(a1: number, a2: number, a3: number) -> nothing", TODO },
		setColor = { "(a1: number, a2: number, a3: number) -> nothing", TODO },
		setPalette = { "(a1: number, a2: number, a3: number, a4: number, a: number = 1.0) -> nothing", TODO },
		setRowAlpha = { "(a1: number) -> nothing", TODO },
		setRowColor = { "(a1: number) -> nothing", TODO },
		setRowScale = { "(a1: number) -> nothing", TODO },
		setScale = { "(a1: number, a2: number, a3: number) -> nothing", TODO },
	},
}
