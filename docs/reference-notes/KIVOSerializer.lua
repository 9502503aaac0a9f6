return {
	about = "Writes graphs of engine objects and Lua tables as a Lua chunk that rebuilds them.",
	notes = {
		"running the written chunk (`dofile(fileName)`, or `load(text)()`) makes the objects and tables anew and returns the values given to `serialize`, in order; what an object writes is what its class saves (its members and state), not every field.",
	},
	functions = {
		exportToFile = { "(fileName: string) -> saved: boolean", "writes the chunk for everything given to `serialize` to the file, keeping the old file until the new one is whole" },
		exportToString = { "() -> text: string", "the chunk for everything given to `serialize`" },
		serialize = { "(value: table|object) -> nothing", "adds a table or object (with everything it reaches) as the next value the chunk returns; other values are ignored" },
		serializeToFile = { "(fileName: string, value: table|object) -> saved: boolean", "writes the chunk for one table or object to the file in one call (class function); nothing for other arguments" },
		serializeToString = { "(value: table|object) -> text: string", "the chunk for one table or object, in one call (class function); nothing for other values" },
	},
}
