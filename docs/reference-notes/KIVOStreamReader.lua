local include = ...

return {
	about = "Decodes base64 or inflates deflate data read from another stream.",
	functions = include("stream", {
		close = { "() -> nothing", "lets the target stream go" },
		openBase64 = { "(target: object) -> opened: boolean", "closes, then decodes base64 read from the target stream, starting at its cursor; false when the target is not open, nothing when it is no stream" },
		openDeflate = { "(target: object, windowBits: number = KIVOStreamReader.DEFAULT_WBITS) -> opened: boolean", "closes, then inflates what is read from the target stream from its cursor (negative window bits: raw deflate, no zlib header); false when the target is not open or the bits are refused" },
	}),
	values = {
		{ "Deflate settings (for `openDeflate`)", { "DEFAULT_WBITS", "-15: raw deflate with a 32 KiB window" } },
		{ "Seek origins (for `seek`)", { "SEEK_SET", "from the start" }, { "SEEK_CUR", "from the cursor" }, { "SEEK_END", "from the end" } },
	},
}
