local TODO

return {
	functions = {
		init = { "(a1: string) -> nothing", TODO },
		pause = { "() -> nothing", TODO },
		play = { "() -> nothing", TODO },
		setListener = { "() -> nothing", TODO },
		stop = { "() -> nothing", TODO },
	},
}
