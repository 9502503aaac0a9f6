return {
	about = "An emitter that surges at random intervals of time.",
	notes = {
		"an emitter emits only while it runs as an action (`start()`) and has a system (`setSystem`); it surges at most once per step, however short the interval.",
	},
	functions = {
		setAngle = { "(minimum: number, maximum: number) -> nothing", "the range of launch directions in degrees, in the emitter's frame (0 along x, counter-clockwise)" },
		setEmission = { "(minimum: number, maximum: number = minimum) -> nothing", "how many particles each surge starts, drawn between the two" },
		setFrequency = { "(minimum: number, maximum: number = minimum) -> nothing", "the seconds from one surge to the next, drawn between the two after each surge" },
		setMagnitude = { "(minimum: number, maximum: number = minimum) -> nothing", "the range of launch speeds, in units per second" },
		setRadius = { "(radius: number, maximum: number = nil) -> nothing", "particles start at a random distance from the emitter up to radius; with a maximum, between radius and maximum (instead of a rectangle)" },
		setRect = { "(xMin: number, yMin: number, xMax: number, yMax: number) -> nothing", "particles start at random points of the rectangle, in the emitter's frame (instead of a radius)" },
		setSystem = { "(system: KIVOParticleSystem) -> nothing", "the particle system the emitter pushes its particles into; anything else: none" },
		surge = { "(count: number = drawn) -> nothing", "starts count particles at the next update (no count: as many as `setEmission` draws)" },
	},
}
