return {
	about = "The state of one button.",
	functions = {
		down = { "() -> down: boolean", "whether the button went down in this step" },
		isDown = { "() -> down: boolean", "whether the button is held" },
		isUp = { "() -> up: boolean", "whether the button is not held" },
		setCallback = { "(callback: function = nil) -> nothing", "calls callback(down) at each press (true) and release (false), before the step's actions run; nil: none" },
		up = { "() -> up: boolean", "whether the button was released in this step" },
	},
}
