return {
	about = "Glyphs of TrueType and OpenType files through FreeType.",
	functions = {
	},
}
