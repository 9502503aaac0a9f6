return {
	about = "The stick vector of the last event.",
	functions = {
		getVector = { "() -> x: number, y: number", "the stick's position at the last event (0, 0 before any)" },
		setCallback = { "(callback: function = nil) -> nothing", "calls callback(x, y) for each event; nil: none" },
	},
}
