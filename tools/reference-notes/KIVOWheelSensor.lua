local TODO

return {
	about = "A wheel's running value and last delta.",
	functions = {
		getDelta = { "() -> ?", TODO },
		getValue = { "() -> ?", TODO },
		setCallback = { "() -> nothing", TODO },
	},
}
