local TODO

return {
	about = "The last location fix.",
	functions = {
		getLocation = { "() -> ?", TODO },
		setCallback = { "() -> nothing", TODO },
	},
}
