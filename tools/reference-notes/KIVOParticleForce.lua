local TODO

return {
	about = "A force on the particles of the states it is added to (attractor, repulsor, linear).",
	functions = {
		initAttractor = { "(a1: number = 0, a2: number = 0) -> nothing", TODO },
		initBasin = { "(a1: number = 0, a2: number = 0) -> nothing", TODO },
		initLinear = { "(a1: number = 0, a2: number = 0) -> nothing", TODO },
		initRadial = { "(a1: number = 0) -> nothing", TODO },
		setType = { "(a1: number = unchanged) -> nothing", TODO },
	},
}
