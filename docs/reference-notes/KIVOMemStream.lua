local include = ...

return {
	about = "A growable stream in memory.",
	notes = {
		"a new memory stream is not open: call `open()` before writing, and `seek(0)` before reading back what was written.",
	},
	functions = include("stream", {
		close = { "() -> nothing", "throws the bytes away" },
		getString = { "() -> bytes: string", "every byte written, whatever the cursor (the cursor stays); nothing when empty" },
		open = { "(reserve: integer = 0, chunkSize: integer = KIVOMemStream.DEFAULT_CHUNK_SIZE) -> opened: boolean", "starts empty, reserving bytes up front and growing by chunks of chunkSize bytes (held between 256 bytes and 1 MiB); false for a chunk size of 0, and for a reserve past 67108864 bytes (logged; the stream stays as it was)" },
	}),
	values = {
		{ "Sizes (for `open`)", { "DEFAULT_CHUNK_SIZE", "bytes the stream grows by" } },
		{ "Seek origins (for `seek`)", { "SEEK_SET", "from the start" }, { "SEEK_CUR", "from the cursor" }, { "SEEK_END", "from the end" } },
	},
}
