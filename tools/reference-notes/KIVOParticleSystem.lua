local TODO

return {
	about = "A prop that draws particle sprites and an action that steps the particles through their states.",
	functions = {
		capParticles = { "(a1: boolean = true) -> nothing", TODO },
		capSprites = { "(a1: boolean = true) -> nothing", TODO },
		clearSprites = { "() -> nothing", TODO },
		getState = { "(a1: number) -> r1: ?", TODO },
		isIdle = { "() -> r1: ?", TODO },
		pushParticle = { "(a1: number = 0, a2: number = 0, a3: number = 0, a4: number = 0) -> r1: ?", TODO },
		pushSprite = { "(a1: number, a2: number, a3: number = 0, a4: number = 1, a5: number = 1) -> r1: ?", TODO },
		reserveParticles = { "(a1: number, a2: number = 0) -> nothing", TODO },
		reserveSprites = { "(a1: number) -> nothing", TODO },
		reserveStates = { "(a1: number) -> nothing", TODO },
		setComputeBounds = { "(a1: boolean = false) -> nothing", TODO },
		setSpriteColor = { "(a1: number, a2: number, a3: number, a4: number) -> nothing", TODO },
		setSpriteDeckIdx = { "(a1: number) -> nothing", TODO },
		setState = { "(a1: number, a2: userdata) -> nothing", TODO },
		surge = { "(a1: number, a2: number = 0, a3: number = 0, a4: number = 0, a5: number = 0) -> nothing", TODO },
	},
}
