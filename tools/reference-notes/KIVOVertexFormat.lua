local TODO

return {
	about = "The byte layout of one vertex.",
	functions = {
		declareAttribute = { "(a1: number, a2: number, a3: number, a4: boolean = false) -> nothing", TODO },
		declareColor = { "(a1: number, a2: number) -> nothing", TODO },
		declareCoord = { "(a1: number, a2: number, a3: number) -> nothing", TODO },
		declareNormal = { "(a1: number, a2: number) -> nothing", TODO },
		declareUV = { "(a1: number, a2: number, a3: number) -> nothing", TODO },
	},
}
