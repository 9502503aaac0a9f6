return {
	about = "The last compass heading.",
	functions = {
		getHeading = { "() -> heading: number", "the heading of the last reading, in degrees as the host gives it (0 before any)" },
		setCallback = { "(callback: function = nil) -> nothing", "calls callback(heading) for each reading; nil: none" },
	},
}
