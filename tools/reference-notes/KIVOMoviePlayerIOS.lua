local include = ...
local TODO

return {
	functions = include("node", {
		init = { "(a1: string) -> nothing", TODO },
		pause = { "() -> nothing", TODO },
		play = { "() -> nothing", TODO },
		stop = { "() -> nothing", TODO },
	}),
}
