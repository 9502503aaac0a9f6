return {
	about = "A wheel's running value and last delta.",
	functions = {
		getDelta = { "() -> delta: number", "how far the wheel turned at its last event (kept until the next one; 0 before any)" },
		getValue = { "() -> value: number", "the sum of every delta so far" },
		setCallback = { "(callback: function = nil) -> nothing", "calls callback(delta) for each turn; nil: none" },
	},
}
