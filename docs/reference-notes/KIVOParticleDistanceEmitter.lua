return {
	about = "An emitter that surges each time it has moved a given distance, facing the way it travels.",
	notes = {
		"an emitter emits only while it runs as an action (`start()`) and has a system (`setSystem`). The first update after `reset` (or after the system is set) only marks the place: the distance counts from there, so a jump to a new place calls for `reset()` first.",
	},
	functions = {
		reset = { "() -> nothing", "forgets where it last emitted: the next update takes the current place as the start and draws a new distance" },
		setAngle = { "(minimum: number, maximum: number) -> nothing", "the range of launch directions in degrees, relative to the way of travel (0 across it, 90 along it)" },
		setDistance = { "(minimum: number, maximum: number = minimum) -> nothing", "the distance in world units to move before each surge, drawn between the two; 0: no surges" },
		setEmission = { "(minimum: number, maximum: number = minimum) -> nothing", "how many particles each surge starts, drawn between the two" },
		setMagnitude = { "(minimum: number, maximum: number = minimum) -> nothing", "the range of launch speeds, in units per second" },
		setRadius = { "(radius: number, maximum: number = nil) -> nothing", "particles start at a random distance from the emission point up to radius; with a maximum, between radius and maximum (instead of a rectangle)" },
		setRect = { "(xMin: number, yMin: number, xMax: number, yMax: number) -> nothing", "particles start at random points of the rectangle around the emission point (instead of a radius)" },
		setSystem = { "(system: KIVOParticleSystem) -> nothing", "the particle system the emitter pushes its particles into; anything else: none" },
		surge = { "(count: number = drawn) -> nothing", "starts count particles at the emitter's place at the next update (no count: as many as `setEmission` draws)" },
	},
}
