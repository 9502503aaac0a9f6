local TODO

return {
	about = "The input devices: `KIVOInputMgr.device.touch` is the touch sensor.",
	functions = {
	},
}
