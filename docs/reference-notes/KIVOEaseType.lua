return {
	about = "The ease curves, as constants for every eased move and seek.",
	functions = {
	},
	values = {
		{ "Ease types (for moves, seeks, curve keys and ease drivers)",
			{ "LINEAR", "at an even pace" },
			{ "FLAT", "stays at the start until the end, then jumps" },
			{ "SMOOTH", "slow at both ends (the default)" }, { "SOFT_SMOOTH", "gently slow at both ends" }, { "SHARP_SMOOTH", "very slow at both ends" },
			{ "EASE_IN", "fast at first, slowing into the goal" }, { "SOFT_EASE_IN", "gently slowing into the goal" }, { "SHARP_EASE_IN", "sharply slowing into the goal" },
			{ "EASE_OUT", "slow at first, speeding up to the goal" }, { "SOFT_EASE_OUT", "gently speeding up" }, { "SHARP_EASE_OUT", "sharply speeding up" } },
	},
}
