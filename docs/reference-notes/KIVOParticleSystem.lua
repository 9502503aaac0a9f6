return {
	about = "A prop that draws particle sprites and an action that steps the particles through their states.",
	notes = {
		"a system does nothing until it has a deck (`setDeck`), a pool (`reserveParticles`), a ring of sprites (`reserveSprites`), a state in slot 1 (`reserveStates`, `setState`), a layer, and runs as an action (`start()`): without the last, particles neither age nor move. Particles start in the state of slot 1.",
		"sprites last one step: each step clears the ring before the states push new ones. A sprite draws deck item (the system's own index, 0 unless `setIndex` changes it) + its own index.",
	},
	functions = {
		capParticles = { "(cap: boolean = true) -> nothing", "with the cap a full pool refuses new particles; without it (the default) the oldest live particle is restarted" },
		capSprites = { "(cap: boolean = true) -> nothing", "with the cap a full ring refuses new sprites; without it (the default) the oldest sprite is overwritten" },
		clearSprites = { "() -> nothing", "empties the ring until new sprites come" },
		getState = { "(index: number) -> state: KIVOParticleState", "the state in slot index (1-based), or nothing when the slot is empty or past the table" },
		isIdle = { "() -> idle: boolean", "true when no particle is alive" },
		pushParticle = { "(x: number = 0, y: number = 0, dx: number = 0, dy: number = 0) -> started: boolean", "starts one particle at (x, y) with velocity (dx, dy) in units per second, in the state of slot 1; false without a pool or state, or when the capped pool is full" },
		pushSprite = { "(x: number, y: number, rotation: number = 0, xScale: number = 1, yScale: number = 1) -> stored: boolean", "adds a white sprite of deck index 1 at (x, y), rotation in degrees, for this step; false without a deck or ring, or when the capped ring is full" },
		reserveParticles = { "(count: number, userRegisters: number = 0) -> nothing", "a pool of count particles, each with registers x, y, dx, dy and userRegisters more (at most 252); drops every live particle" },
		reserveSprites = { "(capacity: number) -> nothing", "the ring of sprites drawn each frame" },
		reserveStates = { "(count: number) -> nothing", "a table of count empty state slots, releasing the states held before" },
		setComputeBounds = { "(compute: boolean = false) -> nothing", "keeps bounds around the sprites for culling and picking; off (the default), the system is in every layer query and never culled" },
		setSpriteColor = { "(red: number, green: number, blue: number, alpha: number) -> nothing", "the colour of the sprite pushed last (0 to 1, not premultiplied); nothing when none was pushed this step" },
		setSpriteDeckIdx = { "(index: number) -> nothing", "the deck index (1-based) of the sprite pushed last; nothing when none was pushed this step" },
		setState = { "(index: number, state: KIVOParticleState) -> nothing", "puts the state in slot index (1-based; past the table: nothing); anything but a state empties the slot" },
		surge = { "(count: number, x: number = 0, y: number = 0, dx: number = 0, dy: number = 0) -> nothing", "starts count particles at (x, y) with velocity (dx, dy), as `pushParticle` does, stopping at the first refused one" },
	},
}
