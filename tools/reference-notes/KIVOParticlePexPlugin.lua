local TODO

return {
	about = "A particle plugin following a particle-description file; `KIVOParticlePexPlugin.load(path)` reads one.",
	functions = {
		getBlendMode = { "() -> r1: ?, r2: ?", TODO },
		getDuration = { "() -> r1: ?", TODO },
		getEmission = { "() -> r1: ?", TODO },
		getFrequency = { "() -> r1: ?", TODO },
		getLifespan = { "() -> r1: ?, r2: ?", TODO },
		getMaxParticles = { "() -> r1: ?", TODO },
		getRect = { "() -> r1: ?, r2: ?, r3: ?, r4: ?", TODO },
		getSize = { "() -> r1: ?", TODO },
		getTextureName = { "() -> r1: ?", TODO },
		load = { "(a1: string) -> r1: ?", TODO },
	},
}
