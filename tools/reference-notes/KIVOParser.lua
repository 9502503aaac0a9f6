local TODO

return {
	about = "Parses text with a compiled grammar table and walks the syntax tree through callbacks.",
	functions = {
		loadFile = { "(a1: string) -> nothing", TODO },
		loadRules = { "(a1: string) -> nothing", TODO },
		loadString = { "(a1: string) -> nothing", TODO },
		setCallbacks = { "() -> nothing", TODO },
		traverse = { "() -> nothing", TODO },
	},
}
