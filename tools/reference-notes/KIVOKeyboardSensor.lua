local TODO

return {
	about = "The state of every key of one keyboard.",
	functions = {
		keyDown = { "() -> nothing", TODO },
		keyIsDown = { "() -> nothing", TODO },
		keyIsUp = { "() -> nothing", TODO },
		keyUp = { "() -> nothing", TODO },
		setCallback = { "() -> nothing", TODO },
	},
}
