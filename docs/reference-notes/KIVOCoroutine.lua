return {
	about = "A script function run as an action: it runs in a coroutine of its own, resumed once per step; `coroutine.yield()` waits for the next.",
	notes = {
		"`coroutine.yield()` inside the body returns the time of the step that resumed it and the simulation's step length, in seconds; the coroutine stops (raising EVENT_STOP) when its function returns or fails, the error going to the log with a traceback.",
	},
	functions = {
		blockOnAction = { "(action: KIVOAction) -> nothing", "called from a coroutine's body: yields until the action is no longer busy (at once back when it is not busy; does nothing outside a coroutine's own body)" },
		create = { "(body: function) -> thread: thread", "Lua's `coroutine.create`, copied into every coroutine object: call it on an object with a dot, `co.create(body)`, not with a colon (the object would be taken for the body); the class table has no `create`" },
		currentThread = { "() -> action: KIVOAction", "the action being stepped now: inside a coroutine's body, that coroutine; nothing outside the action update" },
		resume = { "(thread: thread, ...: any) -> ok: boolean, ...: any", "Lua's `coroutine.resume`, copied into every coroutine object: call it on an object with a dot, `co.resume(thread)`, not with a colon (the object would be taken for the thread); the class table has no `resume`" },
		run = { "(body: function, ...: any) -> nothing", "runs the function as this coroutine's body with the further arguments, replacing any body it had, and starts the coroutine below the root" },
	},
}
