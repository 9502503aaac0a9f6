return {
	about = "The root of the action tree that every started action hangs below.",
	functions = {
		getRoot = { "() -> root: KIVOAction", "the action that `start()` hangs actions below (made on first use)" },
		setProfilingEnabled = { "(enabled: boolean = false) -> nothing", "logs each action whose step takes longer than a threshold (its class, label, step and time in milliseconds)" },
		setRoot = { "(root: KIVOAction = nil) -> nothing", "replaces the root (nil: a new plain one is made on next use); actions below the old root stop being stepped" },
		setThreadInfoEnabled = { "(enabled: boolean = false) -> nothing", "labels coroutines run from now on with where their function was defined, for the profiling log" },
	},
}
