local TODO

return {
	about = "The prop that shows text: a styled string laid out one page at a time in its frame; spooling reveals it glyph by glyph.",
	functions = {
		affirmStyle = { "() -> ?", TODO },
		clearHighlights = { "() -> nothing", TODO },
		getAlignment = { "() -> r1: ?, r2: ?", TODO },
		getGlyphScale = { "() -> r1: ?", TODO },
		getLineSpacing = { "() -> r1: ?", TODO },
		getRect = { "() -> r1: ?, r2: ?, r3: ?, r4: ?", TODO },
		getStringBounds = { "(a1: number, a2: number) -> r1: ?, r2: ?, r3: ?, r4: ?", TODO },
		getStyle = { "(a1: string = nil) -> r1: ?", TODO },
		more = { "() -> r1: ?", TODO },
		nextPage = { "(a1: boolean = true) -> nothing", TODO },
		reserveCurves = { "(a1: number) -> nothing", TODO },
		revealAll = { "() -> nothing", TODO },
		setAlignment = { "(a1: number, a2: number = LEFT_JUSTIFY) -> nothing", TODO },
		setCurve = { "(a1: number = 1, a2: KIVOAnimCurve = nil) -> nothing", TODO },
		setFont = { "(a1: KIVOFont = nil) -> nothing", TODO },
		setGlyphScale = { "(a1: number = 1) -> nothing", TODO },
		setHighlight = { "(a1: number, a2: number, r: number = 1, g: number = 1, b: number = 1, a: number = 1) -> nothing", TODO },
		setLetterSpacing = { "(a1: number = 0) -> nothing", TODO },
		setLineSpacing = { "(a1: number = 0) -> nothing", TODO },
		setRect = { "(a1: number, a2: number, a3: number, a4: number) -> nothing", TODO },
		setReveal = { "(a1: number) -> nothing", TODO },
		setSnapToViewportScale = { "(a1: boolean) -> nothing", TODO },
		setSpeed = { "(a1: number) -> nothing", TODO },
		setString = { "(a1: string) -> nothing", TODO },
		setStyle = { '(a1: string = "") -> nothing', TODO },
		setTextSize = { "() -> ?", TODO },
		setWordBreak = { "(a1: number = WORD_BREAK_NONE) -> nothing", TODO },
		setYFlip = { "(a1: boolean) -> nothing", TODO },
		spool = { "(a1: number = 0) -> r1: ?", TODO },
		-- was more: whether text is left for further pages
		-- was nextPage: lays out the next page
		-- was setString: the text, with style markup: `<name>` … `</>`, `<c:rgba>` colours, `<<` for a plain `<`
		-- was setStyle: the default style, or (name, style) a style the markup names
		-- was spool: reveals the page glyph by glyph at the box's speed (an action)
	},
}
