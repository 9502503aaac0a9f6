return {
	about = "A wheel's running value and this step's delta.",
	functions = {
		getDelta = { "() -> delta: number", "how far the wheel turned at its last event in this step; 0 in a step without a turn" },
		getValue = { "() -> value: number", "the sum of every delta so far" },
		setCallback = { "(callback: function = nil) -> nothing", "calls callback(delta) for each turn; nil: none" },
	},
}
