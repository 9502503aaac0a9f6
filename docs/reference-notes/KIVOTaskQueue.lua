return {
	about = "Tasks waiting to run; the base of `KIVOTaskThread`.",
	notes = {
		"nothing runs the tasks of a plain queue: give `KIVODataBuffer:loadAsync` and `saveAsync` a `KIVOTaskThread`, or their callbacks never come.",
	},
	functions = {
	},
}
