local TODO

return {
	about = "A font's glyph images from fixed textures.",
	functions = {
		setColorFormat = { "(a1: number = 0) -> nothing", TODO },
	},
}
