local TODO

return {
	about = "A particle plugin whose hooks are host functions.",
	functions = {
		getSize = { "() -> r1: ?", TODO },
	},
}
