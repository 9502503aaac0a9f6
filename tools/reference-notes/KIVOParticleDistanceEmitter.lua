local TODO

return {
	about = "An emitter that surges as it moves a given distance.",
	functions = {
		reset = { "() -> nothing", TODO },
		setAngle = { "(a1: number, a2: number) -> nothing", TODO },
		setDistance = { "(a1: number, a2: number = minimum) -> nothing", TODO },
		setEmission = { "(a1: number, a2: number = minimum) -> nothing", TODO },
		setMagnitude = { "(a1: number, a2: number = minimum) -> nothing", TODO },
		setRadius = { "(a1: number, a2: number = 0) -> nothing", TODO },
		setRect = { "(a1: number, a2: number, a3: number, a4: number) -> nothing", TODO },
		setSystem = { "(a1: userdata) -> nothing", TODO },
		surge = { "(a1: number = drawn) -> nothing", TODO },
	},
}
