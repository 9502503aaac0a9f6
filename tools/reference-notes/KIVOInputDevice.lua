local TODO

return {
	about = "A named input device; its sensors are fields named after them.",
	functions = {
		getExtendedName = { "(a1: userdata) -> ?", TODO },
	},
}
