local TODO

return {
	about = "The last compass heading.",
	functions = {
		getHeading = { "() -> nothing", TODO },
		setCallback = { "() -> nothing", TODO },
	},
}
