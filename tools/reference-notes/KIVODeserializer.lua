local TODO

return {
	about = "Rebuilds what a serializer wrote, turning the file's ids back into objects.",
	functions = {
		initObject = { "(a1: userdata, a2: any, a3: table) -> nothing", TODO },
		registerObjectID = { "(a1: userdata) -> r1: ?", TODO },
	},
}
