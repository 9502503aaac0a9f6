local TODO

return {
	about = "The last accelerometer reading (the level sensor).",
	functions = {
		getLevel = { "() -> ?", TODO },
		setCallback = { "() -> nothing", TODO },
	},
}
