local TODO

return {
	about = "Textures bound together for one draw, for shaders that sample several.",
	functions = {
		reserve = { "(a1: number = 0) -> nothing", TODO },
		setTexture = { "(a1: number, a2: KIVOTextureBase = nil) -> nothing", TODO },
	},
}
