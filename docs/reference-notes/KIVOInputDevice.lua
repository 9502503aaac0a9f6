return {
	about = "A named input device; its sensors are fields named after them.",
	functions = {
		getExtendedName = { "(device: KIVOInputDevice) -> name: string", "the device's extended name (empty: no host sets one); a class function, called as `KIVOInputDevice.getExtendedName(device)`" },
	},
}
