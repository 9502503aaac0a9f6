local function codec(name, what)
	return { "(text: string = nil) -> nothing",
		"as a method, " .. what .. " the buffer's bytes in place (taking the text's bytes first, when given); as a class function, `KIVODataBuffer." .. name .. "(text)` returns the result as a new string (nothing when it fails or the text is empty)" }
end

return {
	about = "A byte buffer for files, HTTP bodies and codecs (base64, hex, deflate), loaded and saved on a worker when asked.",
	notes = {
		"the codec names work two ways: `buffer:base64Encode()` changes the buffer, `KIVODataBuffer.base64Encode(\"text\")` returns a new string and leaves no buffer behind. Bytes that are not whole base64, hex or deflate data leave the buffer as it was.",
	},
	functions = {
		base64Decode = codec("base64Decode", "decodes from base64"),
		base64Encode = codec("base64Encode", "encodes as base64"),
		clear = { "() -> nothing", "empties the buffer" },
		deflate = { "(level: number = 9, windowBits: number = -15) -> nothing", "as a method, deflates the buffer's bytes in place (level 0-9; negative window bits: raw deflate, no zlib header); as a class function, `KIVODataBuffer.deflate(text, level, windowBits)` returns the deflated string" },
		getSize = { "() -> size: integer", "the number of bytes held" },
		getString = { "() -> bytes: string", "a copy of the bytes held (empty string when empty)" },
		hexDecode = codec("hexDecode", "decodes from hexadecimal"),
		hexEncode = codec("hexEncode", "encodes as hexadecimal"),
		inflate = { "(windowBits: number = -15) -> nothing", "as a method, inflates the buffer's deflate data in place (kept as it was when not whole deflate data); as a class function, `KIVODataBuffer.inflate(text, windowBits)` returns the inflated string" },
		load = { "(fileName: string, inflate: number = KIVODataBuffer.NO_INFLATE, windowBits: number = -15) -> loaded: boolean", "replaces the bytes with the file's, inflating them as the mode asks; false when the file cannot be read or inflated" },
		loadAsync = { "(fileName: string, queue: KIVOTaskQueue, callback: function = nil, inflate: number = KIVODataBuffer.NO_INFLATE, inflateOnWorker: boolean = false, windowBits: number = -15) -> task: KIVODataIOTask", "loads the file on the queue's thread (inflating as the mode asks, on the worker or at the callback), then calls callback(buffer, loaded) at a later update; nothing without a queue. A load still pending when the run ends is dropped unread" },
		save = { "(fileName: string) -> saved: boolean", "writes the bytes to the file through a temporary file beside it, so the old file stays until the new one is whole; false when it cannot be written" },
		saveAsync = { "(fileName: string, queue: KIVOTaskQueue, callback: function = nil) -> task: KIVODataIOTask", "saves as `save` does on the queue's thread, then calls callback(buffer, saved) at a later update; nothing without a queue. A save still pending when the run ends is made before it ends" },
		setString = { "(bytes: string) -> nothing", "replaces the bytes with the string's" },
		toCppHeader = { '(data: KIVODataBuffer|string, name: string, columns: number = 12) -> header: string', "C++ header text declaring the bytes as `unsigned char name []` and `name_SIZE`, columns bytes to a line (class function); nothing without a name" },
	},
	values = {
		{ "Inflating on load (for `load` and `loadAsync`)", { "NO_INFLATE", "the bytes as the file holds them" },
			{ "FORCE_INFLATE", "always inflate" }, { "INFLATE_ON_EXT", "inflate when the name ends in .zip or .gz" } },
	},
}
