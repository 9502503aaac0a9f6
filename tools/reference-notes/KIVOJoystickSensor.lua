local TODO

return {
	about = "The stick vector of the last event.",
	functions = {
		getVector = { "() -> ?", TODO },
		setCallback = { "() -> nothing", TODO },
	},
}
