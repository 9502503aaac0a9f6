return {
	about = "A font's glyph images from fixed textures.",
	functions = {
		setColorFormat = { "(format: number = KIVOImage.COLOR_FMT_A_8) -> nothing", "recorded but unused: the textures take the image's format" },
	},
}
