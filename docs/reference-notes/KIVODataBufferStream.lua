local include = ...

return {
	about = "Stream access to the bytes of a data buffer.",
	notes = {
		"writes overwrite the buffer's bytes in place and never make it longer: size the buffer first (`buffer:setString(string.rep(\"\\0\", n))`).",
	},
	functions = include("stream", {
		close = { "() -> nothing", "lets the buffer go (its bytes stay as written)" },
		open = { "(buffer: KIVODataBuffer) -> opened: boolean", "reads and writes the buffer's bytes from offset 0, keeping the buffer alive while open; nothing when the argument is no data buffer" },
	}),
	values = {
		{ "Seek origins (for `seek`)", { "SEEK_SET", "from the start" }, { "SEEK_CUR", "from the cursor" }, { "SEEK_END", "from the end" } },
	},
}
