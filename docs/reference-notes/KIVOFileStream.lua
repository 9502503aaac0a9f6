local include = ...

return {
	about = "Stream access to a file (mounted zip archives included).",
	notes = {
		"`WRITE` and `READ_WRITE` only open a file that exists (and never shorten it); use `READ_WRITE_NEW` to make or empty one, `READ_WRITE_AFFIRM` to keep one's bytes or make it. Files inside a mounted archive open for reading only.",
		"A stream counts positions up to 4294967294: a file of 4 GiB or more has the length 4294967295 (unknown), is sought in up to that position, and a read or write there stops, with a log line, rather than land elsewhere.",
	},
	functions = include("stream", {
		close = { "() -> nothing", "closes the file" },
		open = { "(fileName: string, mode: number = KIVOFileStream.READ) -> opened: boolean", "closes any open file and opens this one in the mode; false when it cannot be opened" },
	}),
	values = {
		{ "Open modes (for `open`)", { "READ", "reading an existing file" },
			{ "READ_WRITE", "reading and writing an existing file, kept as it is" },
			{ "READ_WRITE_AFFIRM", "as READ_WRITE, making the file (and its folders) when missing" },
			{ "READ_WRITE_NEW", "reading and writing a file made empty (folders made)" },
			{ "WRITE", "writing into an existing file without shortening it" },
			{ "APPEND", "reading, and writing at the end; the file is made when missing" } },
		{ "Seek origins (for `seek`)", { "SEEK_SET", "from the start" }, { "SEEK_CUR", "from the cursor" }, { "SEEK_END", "from the end" } },
	},
}
