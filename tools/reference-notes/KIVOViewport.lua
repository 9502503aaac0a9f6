local TODO

return {
	about = "Where on the window a layer draws (pixels) and how many world units fit across it.",
	functions = {
		setOffset = { "(a1: number = 0, a2: number = 0) -> nothing", TODO },
		setRotation = { "(a1: number = 0) -> nothing", TODO },
		setScale = { "(a1: number, a2: number) -> nothing", TODO },
		setSize = { "(a1: number, a2: number, xMax: number = 0, yMax: number = 0) -> nothing", TODO },
	},
}
