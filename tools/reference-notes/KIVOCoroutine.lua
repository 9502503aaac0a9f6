return {
	about = "A script function run as an action: it runs in a coroutine of its own, resumed once per step; `coroutine.yield()` waits for the next.",
	notes = {
		"`coroutine.yield()` inside the function returns the step (seconds, after the action's throttle) and the last update's duration; the first resume passes the extra arguments given to `run`. The coroutine stops itself when the function returns or raises an error.",
	},
	functions = {
		blockOnAction = { "(action: KIVOAction) -> step: number, updateDuration: number", "called from a coroutine's own function: waits until the busy action has stopped, then returns what the waking resume passes; returns at once (nothing) when the action is not busy or the caller is no coroutine being stepped (class function)" },
		create = { "(fn: function) -> thread: thread", "Lua's `coroutine.create`, kept in the table: call it with a dot (`co.create(fn)`), not as a method" },
		currentThread = { "() -> action: KIVOAction", "the action being stepped now (the running coroutine, from inside its function); nothing outside the action update (class function)" },
		resume = { "(thread: thread, ...: any) -> ok: boolean, ...: any", "Lua's `coroutine.resume`, kept in the table: call it with a dot (`co.resume(thread)`), not as a method" },
		run = { "(fn: function, ...: any) -> nothing", "runs the function in a new coroutine from the next step, with the extra arguments on its first resume, and starts the action (replacing what it ran before)" },
	},
}
