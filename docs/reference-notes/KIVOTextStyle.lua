return {
	about = "How a run of text looks: font, size, scale and colour.",
	functions = {
		getColor = { "() -> r: number, g: number, b: number, a: number", "the colour, each part 0 to 1" },
		getFont = { "() -> font: KIVOFont", "the font, or nothing while none is set" },
		getScale = { "() -> scale: number", "the factor glyphs are drawn at" },
		getSize = { "() -> size: number", "the size in pixels (points * dpi / 72)" },
		setColor = { "(r: number, g: number, b: number, a: number = 1) -> nothing", "the text colour, each part 0 to 1" },
		setFont = { "(font: KIVOFont = nil) -> nothing", "the font the text is drawn in" },
		setScale = { "(scale: number = 1) -> nothing", "draws the glyphs scaled, without choosing another size of the font" },
		setSize = { "(points: number, dpi: number = 72) -> nothing", "the size, picking the font's glyphs of that size (glyphs of another size are scaled to it)" },
	},
}
