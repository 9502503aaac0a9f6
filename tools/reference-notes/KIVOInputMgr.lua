local TODO

return {
	about = "The input devices: `KIVOInputMgr.device.touch` is the touch sensor.",
	notes = {
		"a game has the sensors its host gives the device, as fields of `KIVOInputMgr.device`: `touch` (fingers and the left mouse button), `level`, `location` and `compass`; look a sensor up before using it (`if KIVOInputMgr.device.keyboard then ... end`).",
	},
	functions = {
	},
}
