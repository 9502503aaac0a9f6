local include = ...
local TODO

return {
	about = "A growable stream in memory.",
	functions = include("stream", {
		getString = { "() -> nothing", TODO },
		open = { "(a1: number = 0, a2: number = QXMemStream::DEFAULT_CHUNK_SIZE) -> r1: ?", TODO },
	}),
}
