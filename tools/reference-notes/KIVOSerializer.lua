local TODO

return {
	about = "Writes graphs of engine objects and Lua tables as a Lua chunk that rebuilds them.",
	functions = {
		exportToFile = { "(a1: string) -> r1: ?", TODO },
		exportToString = { "() -> r1: ?", TODO },
		serialize = { "() -> nothing", TODO },
		serializeToFile = { "(a1: string = nil) -> r1: ?", TODO },
		serializeToString = { "() -> r1: ?", TODO },
	},
}
