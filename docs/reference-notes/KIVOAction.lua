local include = ...

return {
	about = "An element of the action tree, stepped once per simulation step while it runs; the base of timers, coroutines and other work spread over frames.",
	notes = {
		"an action runs only while it hangs in the tree: `start()` puts it below the root, `stop()` takes it (and so its children) out; one made and never started does nothing.",
	},
	functions = include("node", {
		addChild = { "(child: KIVOAction) -> self: KIVOAction", "hangs the child below this action (moving it from any other parent); it runs while this one does" },
		attach = { "(parent: KIVOAction = nil) -> self: KIVOAction", "hangs the action below the parent, moving it from its old one; nil detaches it (and raises EVENT_STOP)" },
		clear = { "() -> self: KIVOAction", "detaches (stops) every child" },
		detach = { "() -> self: KIVOAction", "takes the action out of the tree, raising EVENT_STOP; its children stay with it" },
		isActive = { "() -> active: boolean", "whether the action hangs in the tree (paused or not)" },
		isBusy = { "() -> busy: boolean", "whether the action is in the tree and not yet done" },
		isDone = { "() -> done: boolean", "whether the action has finished its work (a plain action: auto-stop is on and it has no children); a done action leaves the tree at its next step" },
		pause = { "(paused: boolean = true) -> nothing", "pauses the action and its children (false resumes them); a paused action stays in the tree" },
		setAutoStop = { "(autoStop: boolean = false) -> nothing", "makes a plain action stop by itself once its last child has stopped" },
		start = { "(parent: KIVOAction = nil) -> self: KIVOAction", "hangs the action below the parent (nil: the action manager's root) and unpauses it; its first step has no time" },
		stop = { "() -> self: KIVOAction", "takes the action out of the tree (raising EVENT_STOP) and unpauses it" },
		throttle = { "(factor: number = 1) -> self: KIVOAction", "multiplies the step time the action and its children see (0.5: half speed)" },
	}),
	values = {
		{ "Events (for `setListener`)", { "EVENT_STOP", "the action left the tree; the listener gets the action" } },
	},
}
