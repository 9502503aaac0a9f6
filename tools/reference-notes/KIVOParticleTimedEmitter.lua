local TODO

return {
	about = "An emitter that surges at random intervals of time.",
	functions = {
		setAngle = { "(a1: number = 0, a2: number = 360) -> nothing", TODO },
		setEmission = { "(a1: number = 1, a2: number = minimum) -> nothing", TODO },
		setFrequency = { "(a1: number = 1, a2: number = minimum) -> nothing", TODO },
		setMagnitude = { "(a1: number = 1, a2: number = minimum) -> nothing", TODO },
		setRadius = { "(a1: number = 0, a2: number = 0) -> nothing", TODO },
		setRect = { "(xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0) -> nothing", TODO },
		setSystem = { "(a1: KIVOParticleSystem = nil) -> nothing", TODO },
		surge = { "(a1: number = drawn) -> nothing", TODO },
	},
}
