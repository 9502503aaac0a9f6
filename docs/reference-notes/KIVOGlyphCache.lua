return {
	about = "Glyphs rendered on demand into 1024-wide texture pages.",
	functions = {
		setColorFormat = { "(format: number = KIVOImage.COLOR_FMT_A_8) -> nothing", "the colour format of pages made from now on (KIVOImage COLOR_FMT_ constants; the default, alpha only, suits text)" },
	},
}
