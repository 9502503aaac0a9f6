local TODO

return {
	about = "Glyphs cut from prepared page pictures (one page per size) for a font.",
	functions = {
		loadPage = { "(a1: string, a2: string, a3: number, a4: number = 72) -> nothing", TODO },
	},
}
