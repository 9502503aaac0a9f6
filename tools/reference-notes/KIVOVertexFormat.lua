local TODO

return {
	about = "The byte layout of one vertex.",
	functions = {
		declareAttribute = { "(a2: number = 0, a3: number = 0, a4: boolean = false) -> nothing", TODO },
		declareColor = { "(a2: number = 0) -> nothing", TODO },
		declareCoord = { "(a2: number = 0, a3: number = 0) -> nothing", TODO },
		declareNormal = { "(a2: number = 0) -> nothing", TODO },
		declareUV = { "(a2: number = 0, a3: number = 0) -> nothing", TODO },
	},
}
