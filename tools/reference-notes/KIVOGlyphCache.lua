local TODO

return {
	about = "Glyphs rendered on demand into 1024-wide texture pages.",
	functions = {
		setColorFormat = { "(a1: number = 0) -> nothing", TODO },
	},
}
