local TODO

return {
	about = "Values the host publishes about the device, the application and the screen, read as fields (`KIVOEnvironment.horizontalResolution`).",
	functions = {
		generateGUID = { "() -> r1: ?", TODO },
		getListener = { "() -> ?", TODO },
		getMACAddress = { "() -> r1: ?", TODO },
		setListener = { "() -> ?", TODO },
		setValue = { "(a1: string = nil) -> nothing", TODO },
	},
}
