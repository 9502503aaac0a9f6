local TODO

return {
	about = "A force on the particles of the states it is added to (attractor, repulsor, linear).",
	functions = {
		initAttractor = { "(a1: number, a2: number) -> nothing", TODO },
		initBasin = { "(a1: number, a2: number) -> nothing", TODO },
		initLinear = { "(a1: number, a2: number) -> nothing", TODO },
		initRadial = { "(a1: number) -> nothing", TODO },
		setType = { "(a1: number) -> nothing", TODO },
	},
}
