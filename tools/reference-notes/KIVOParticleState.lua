local TODO

return {
	about = "One phase of a particle's life: term, mass, forces, damping, scripts and the next state.",
	functions = {
		clearForces = { "() -> nothing", TODO },
		pushForce = { "(a1: userdata) -> nothing", TODO },
		setDamping = { "(a1: number) -> nothing", TODO },
		setInitScript = { "(a1: KIVOParticleScript = nil) -> nothing", TODO },
		setMass = { "(a1: number, a2: number = minimum) -> nothing", TODO },
		setNext = { "(a1: KIVOParticleState = nil) -> nothing", TODO },
		setPlugin = { "(a1: KIVOParticlePlugin = nil) -> nothing", TODO },
		setRenderScript = { "(a1: KIVOParticleScript = nil) -> nothing", TODO },
		setTerm = { "(a1: number, a2: number = minimum) -> nothing", TODO },
	},
}
