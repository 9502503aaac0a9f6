return {
	about = "The input devices: `KIVOInputMgr.device.touch` is the touch sensor.",
	notes = {
		"a game has the sensors its host gives the device, as fields of `KIVOInputMgr.device`: `touch` (fingers and the left mouse button), `level`, `location` and `compass`, and on a desktop `keyboard`, `pointer` (where the mouse is, in window pixels), the buttons `mouseLeft`, `mouseMiddle` and `mouseRight`, and `wheel`; look a sensor up before using it (`if KIVOInputMgr.device.keyboard then ... end`).",
		"the sensors are read at the start of each step, before the actions run: `down` and `up` answer for that step only, and callbacks are called then.",
	},
	functions = {
	},
	values = {
		{ "Set by the host", { "device", "the input device, its sensors as fields" }, { "configuration", "the name of the host's input set-up" } },
	},
}
