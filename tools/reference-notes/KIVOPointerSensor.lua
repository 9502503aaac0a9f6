local TODO

return {
	about = "The pointer location of the last event.",
	functions = {
		getLoc = { "() -> nothing", TODO },
		setCallback = { "() -> nothing", TODO },
	},
}
