local texture = "KIVOTexture|KIVOFrameBufferTexture|KIVOImageTexture"

return {
	about = "Textures bound together for one draw, for shaders that sample several.",
	functions = {
		reserve = { "(count: integer = 0) -> nothing", "the number of slots, all empty (the old textures are let go)" },
		setTexture = { "(slot: integer, texture: " .. texture .. " = nil) -> nothing", "puts the texture in the slot (1-based: slot 1 is texture unit 0); nil empties it; slots past the count are ignored" },
	},
}
