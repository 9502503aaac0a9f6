local include = ...
local TODO

return {
	about = "An element of the action tree, stepped once per simulation step while it runs; the base of timers, coroutines and other work spread over frames.",
	functions = include("node", {
		addChild = { "(a1: userdata) -> nothing", TODO },
		attach = { "(a1: KIVOAction = nil) -> nothing", TODO },
		clear = { "() -> nothing", TODO },
		detach = { "() -> nothing", TODO },
		isActive = { "() -> r1: ?", TODO },
		isBusy = { "() -> r1: ?", TODO },
		isDone = { "() -> r1: ?", TODO },
		pause = { "(a1: boolean = true) -> nothing", TODO },
		setAutoStop = { "(a1: boolean = false) -> nothing", TODO },
		start = { "(a1: KIVOAction = nil) -> nothing", TODO },
		stop = { "() -> nothing", TODO },
		throttle = { "(a1: number = 1) -> nothing", TODO },
	}),
}
