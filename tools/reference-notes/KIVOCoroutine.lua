local TODO

return {
	about = "A script function run as an action: it runs in a coroutine of its own, resumed once per step; `coroutine.yield()` waits for the next.",
	functions = {
		blockOnAction = { "(a1: userdata) -> nothing", TODO },
		create = { "() -> ?", TODO },
		currentThread = { "() -> r1: ?", TODO },
		resume = { "() -> nothing", TODO },
		run = { "(a1: function) -> nothing", TODO },
	},
}
