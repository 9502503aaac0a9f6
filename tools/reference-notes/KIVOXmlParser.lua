local TODO

return {
	about = "XML documents into nested Lua tables.",
	functions = {
		parseFile = { "(a1: string) -> nothing", TODO },
		parseString = { "(a1: string) -> nothing", TODO },
	},
}
