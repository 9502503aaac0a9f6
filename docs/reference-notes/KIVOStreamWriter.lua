local include = ...

return {
	about = "Encodes to base64 or deflates into another stream.",
	notes = {
		"the last bytes reach the target only at `close` (base64 padding, the end of the deflate data): close the writer before reading the target.",
	},
	functions = include("stream", {
		close = { "() -> nothing", "writes the encoding's last bytes into the target and lets it go" },
		openBase64 = { "(target: object) -> opened: boolean", "closes, then writes what it is given into the target stream as base64; false when the target is not open, nothing when it is no stream" },
		openDeflate = { "(target: object, level: number = KIVOStreamWriter.DEFAULT_LEVEL, windowBits: number = KIVOStreamWriter.DEFAULT_WBITS) -> opened: boolean", "closes, then deflates what it is given into the target stream (level 0-9; negative window bits: raw deflate, no zlib header); false when the target is not open or the settings are refused" },
	}),
	values = {
		{ "Deflate settings (for `openDeflate`)", { "DEFAULT_LEVEL", "9: the smallest output" }, { "DEFAULT_WBITS", "-15: raw deflate with a 32 KiB window" } },
		{ "Seek origins (for `seek`)", { "SEEK_SET", "from the start" }, { "SEEK_CUR", "from the cursor" }, { "SEEK_END", "from the end" } },
	},
}
