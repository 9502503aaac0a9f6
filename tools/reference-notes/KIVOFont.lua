local TODO

return {
	about = "A font: glyphs per size, read by a reader (FreeType by default) and kept in a glyph cache.",
	functions = {
		getDefaultSize = { "() -> r1: ?", TODO },
		getFilename = { "() -> r1: ?", TODO },
		getFlags = { "() -> r1: ?", TODO },
		getImage = { "() -> r1: ?", TODO },
		load = { "(a1: string) -> nothing", TODO },
		loadFromBMFont = { "(a1: string, a2: table = nil) -> nothing", TODO },
		loadFromTTF = { "() -> ?", TODO },
		preloadGlyphs = { "(a1: string, a2: number, a3: number = 72) -> nothing", TODO },
		rebuildKerningTables = { "(a1: number = 0, a2: number = 72) -> nothing", TODO },
		setCache = { "(a1: KIVOGlyphCacheBase = nil) -> nothing", TODO },
		setDefaultSize = { "(a1: number = 0, a2: number = 72) -> nothing", TODO },
		setFlags = { "(a1: number = DEFAULT_FLAGS) -> nothing", TODO },
		setImage = { "(a1: userdata) -> nothing", TODO },
		setReader = { "(a1: KIVOFontReader = nil) -> nothing", TODO },
		-- was load: the font file to read glyphs from
		-- was setReader: the reader glyphs come from (FreeType by default, or a bitmap font reader)
	},
}
