return {
	about = "Textures bound together for one draw, for shaders that sample several.",
	functions = {
		reserve = { "(count: integer = 0) -> nothing", "makes count empty slots, letting go of the textures held" },
		setTexture = { "(slot: integer, texture: object = nil) -> nothing", "puts the texture (any texture class) in the slot (1-based, as the shader's sampler units from 0 go); nil empties it; a slot past the reserved ones is ignored" },
	},
}
