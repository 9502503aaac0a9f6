return {
	about = "One phase of a particle's life: term, mass, forces, damping, scripts and the next state.",
	notes = {
		"a particle ends when its term runs out in a state without a next state. A new state keeps particles 1 second with mass 1; `setTerm(0)` keeps them one step only, a step that runs their time from 0 to 1.",
	},
	functions = {
		clearForces = { "() -> nothing", "takes away every force" },
		pushForce = { "(force: KIVOParticleForce) -> nothing", "adds a force acting on the state's particles each step (pushed twice, it acts twice); anything else adds nothing" },
		setDamping = { "(damping: number) -> nothing", "slows the particles: each step the velocity is scaled by 1 - damping x step (never below 0); 0: no damping" },
		setInitScript = { "(script: KIVOParticleScript = nil) -> nothing", "the script run once on each particle as it enters the state (compiling it: instructions added later are ignored); nil: none" },
		setMass = { "(minimum: number, maximum: number = minimum) -> nothing", "each entering particle's mass, drawn between the two (FORCE-type forces divide by it)" },
		setNext = { "(state: KIVOParticleState = nil) -> nothing", "the state particles move on to when their term runs out (it may be this state itself); nil: they end" },
		setPlugin = { "(plugin: KIVOParticleCallbackPlugin|KIVOParticlePexPlugin = nil) -> nothing", "native code run on each entering particle and each step, which fills one sprite per particle; nil: none" },
		setRenderScript = { "(script: KIVOParticleScript = nil) -> nothing", "the script run on each particle every step after it moves, which makes its sprites (compiling it); nil: none" },
		setTerm = { "(minimum: number, maximum: number = minimum) -> nothing", "how long each entering particle stays, in seconds, drawn between the two" },
	},
}
