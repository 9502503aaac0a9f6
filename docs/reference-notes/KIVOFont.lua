return {
	about = "A font: glyphs per size, read by a reader (FreeType by default) and kept in a glyph cache.",
	notes = {
		"sizes are given as points and dots per inch (72 by default), so a size is points * dpi / 72 pixels; a font has a set of glyphs for each size, and a text style asks for one of them. A font made with `new` in a game already has a FreeType reader and a glyph cache: `font:loadFromTTF(\"font.ttf\", \"abc...\", 16)` is all it needs.",
	},
	functions = {
		getDefaultSize = { "() -> size: number", "the size used when a style names none, in pixels (the first size given glyphs, if not set)" },
		getFilename = { "() -> filename: string", "the font file's absolute path (empty before `load`)" },
		getFlags = { "() -> flags: number", "the font's flags (FONT_AUTOLOAD_KERNING)" },
		getImage = { "() -> image: KIVOImage", "a new image holding the cache's glyph pages one below the other; nothing without a cache or pages" },
		load = { "(filename: string) -> nothing", "the font file the reader reads glyphs from (nothing happens when the file is missing)" },
		loadFromBMFont = { "(filename: string, textures: table = nil) -> nothing", "reads a BMFont text description (its size, glyphs, kerning and page pictures, loaded from beside it) into a static glyph cache, dropping the reader; textures (an array of KIVOTexture, page 0 first) stand in for the page files" },
		loadFromTTF = { "(filename: string, charCodes: string, points: number, dpi: number = 72) -> nothing", "`load` and then `preloadGlyphs`: the usual way to set up a font" },
		preloadGlyphs = { "(charCodes: string, points: number, dpi: number = 72) -> nothing", "renders the glyphs of the UTF-8 string's characters at that size now, so the first text drawn need not wait for them" },
		rebuildKerningTables = { "(points: number = nil, dpi: number = 72) -> nothing", "reads the kerning of the glyphs loaded at that size again; no size: of every size" },
		setCache = { "(cache: KIVOGlyphCache|KIVOStaticGlyphCache = nil) -> nothing", "where the glyph pictures are kept: a glyph cache for glyphs rendered on demand, a static one for a prepared image" },
		setDefaultSize = { "(points: number = 0, dpi: number = 72) -> nothing", "the size used when a style names none" },
		setFlags = { "(flags: number = KIVOFont.DEFAULT_FLAGS) -> nothing", "the font's flags: FONT_AUTOLOAD_KERNING reads kerning as glyphs are loaded" },
		setImage = { "(image: KIVOImage) -> nothing", "takes the glyph pictures from the image (cut in pages as tall as it is wide), making a static glyph cache if the font has none" },
		setReader = { "(reader: KIVOFreeTypeFontReader|KIVOBitmapFontReader = nil) -> nothing", "the reader glyphs come from: FreeType for font files, or a bitmap font reader" },
	},
	values = {
		{ "Flags (for `setFlags`)", { "FONT_AUTOLOAD_KERNING", "read each new glyph's kerning" }, { "DEFAULT_FLAGS", "FONT_AUTOLOAD_KERNING" } },
	},
}
