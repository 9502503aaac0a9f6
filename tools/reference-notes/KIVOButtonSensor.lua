local TODO

return {
	about = "The state of one button.",
	functions = {
		down = { "() -> nothing", TODO },
		isDown = { "() -> nothing", TODO },
		isUp = { "() -> nothing", TODO },
		setCallback = { "() -> nothing", TODO },
		up = { "() -> nothing", TODO },
	},
}
