return {
	about = "A particle plugin following a particle-description file; `KIVOParticlePexPlugin.load(path)` reads one, and its getters give what the system, state and emitter around it need.",
	notes = {
		"the plugin only moves and draws particles: build the rest from its getters (`state:setTerm(p:getLifespan())`, `system:reserveParticles(p:getMaxParticles(), p:getSize())`, `system:setBlendMode(p:getBlendMode())`, `emitter:setRect(p:getRect())`, `setFrequency`, `setEmission`). A file that is not well-formed still gives a plugin, one that draws nothing.",
	},
	functions = {
		getBlendMode = { "() -> source: number, destination: number", "the file's blend factors, as the GL_ constants of `KIVOProp.setBlendMode` take them" },
		getDuration = { "() -> duration: number", "the file's duration in seconds, as written (the plugin does not act on it)" },
		getEmission = { "() -> count: number", "particles per surge that keep the file's particle count alive (for the emitter's `setEmission`); 0 when the file asks for none" },
		getFrequency = { "() -> seconds: number", "seconds between surges (for the emitter's `setFrequency`); 0 when the file asks for no particles" },
		getLifespan = { "() -> minimum: number, maximum: number", "the range of particle lifespans in seconds (for the state's `setTerm`)" },
		getMaxParticles = { "() -> count: number", "the file's particle count (for the system's `reserveParticles` and `reserveSprites`)" },
		getRect = { "() -> xMin: number, yMin: number, xMax: number, yMax: number", "the start area, centred on 0 (for the emitter's `setRect`)" },
		getSize = { "() -> size: number", "how many user registers each particle needs for this plugin (the system's `reserveParticles` second argument)" },
		getTextureName = { "() -> path: string", "the file's texture, as a path beside the file; empty when it names none" },
		load = { "(path: string) -> plugin: KIVOParticlePexPlugin", "reads a particle-description file into a new plugin; nothing when the file does not exist" },
	},
}
