local TODO

return {
	about = "The root of the action tree that every started action hangs below.",
	functions = {
		getRoot = { "() -> r1: ?", TODO },
		setProfilingEnabled = { "() -> nothing", TODO },
		setRoot = { "() -> nothing", TODO },
		setThreadInfoEnabled = { "() -> nothing", TODO },
	},
}
