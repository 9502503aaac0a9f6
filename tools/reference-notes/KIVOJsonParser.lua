local TODO

return {
	about = "JSON text to Lua tables and back.",
	functions = {
		decode = { "(a1: string = nil) -> nothing", TODO },
		encode = { "(a1: table = nil, a2: number = 0) -> nothing", TODO },
	},
}
