local include = ...
local TODO

return {
	about = "Stream access to a file (mounted zip archives included).",
	functions = include("stream", {
		open = { "(a1: string, a2: number = QXMemStream::DEFAULT_CHUNK_SIZE) -> r1: ?", TODO },
	}),
}
