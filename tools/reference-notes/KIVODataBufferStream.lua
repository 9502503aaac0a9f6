local include = ...
local TODO

return {
	about = "Stream access to the bytes of a data buffer.",
	functions = include("stream", {
		open = { "(a1: userdata, a2: number = QXMemStream::DEFAULT_CHUNK_SIZE) -> r1: ?", TODO },
	}),
}
