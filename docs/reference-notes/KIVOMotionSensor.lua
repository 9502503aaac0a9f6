return {
	about = "The last accelerometer reading (the level sensor).",
	functions = {
		getLevel = { "() -> x: number, y: number, z: number", "the acceleration of the last reading along the device's axes, as the host gives it (0 before any)" },
		setCallback = { "(callback: function = nil) -> nothing", "calls callback(x, y, z) for each reading; nil: none" },
	},
}
