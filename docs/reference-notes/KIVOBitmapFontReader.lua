return {
	about = "Glyphs cut from prepared page pictures (one page per size) for a font.",
	notes = {
		"a page is a picture of glyph cells on the background colour of its top-left pixel: a marker pixel in column 0 marks a baseline row, each marker on that row opens a cell running to the next, and markers in the column after it bound the cell above and below. Cells take the characters of the string in reading order (left to right, top to bottom).",
	},
	functions = {
		loadPage = { "(filename: string, charCodes: string, points: number, dpi: number = 72) -> nothing", "loads the picture as the page for that size, its cells taking the UTF-8 string's characters in order" },
	},
}
