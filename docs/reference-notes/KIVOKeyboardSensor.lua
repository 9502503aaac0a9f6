return {
	about = "The state of every key of one keyboard.",
	notes = {
		"keys are asked for by code: a key that types a character has the code of the character it types without shift (`keyIsDown(\"a\")` or 97, never `\"A\"`; `\"1\"`, never `\"!\"`, for the key of 1 and !; `\" \"` or 32 for the space bar), shift, control and alt (either side) are SHIFT, CONTROL and ALT, and any other key is 256 plus its USB usage id (the arrows: 335 right, 336 left, 337 down, 338 up; `kivo --help` says more). A string asks for each of its characters and answers one boolean per character: `local a, d = keyboard:keyIsDown(\"ad\")`.",
	},
	functions = {
		keyDown = { "(keys: string|number) -> down: boolean, ...: boolean", "whether each key went down in this step" },
		keyIsDown = { "(keys: string|number) -> down: boolean, ...: boolean", "whether each key is held" },
		keyIsUp = { "(keys: string|number) -> up: boolean, ...: boolean", "whether each key is not held" },
		keyUp = { "(keys: string|number) -> up: boolean, ...: boolean", "whether each key was released in this step" },
		setCallback = { "(callback: function = nil) -> nothing", "calls callback(key, down) with the key's code for each press (true) and release (false); nil: none" },
	},
	values = {
		{ "Key codes of the modifier keys", { "SHIFT", "256" }, { "CONTROL", "257" }, { "ALT", "258" } },
	},
}
