return {
	about = "Loads or saves a data buffer on a task thread and calls back on the main thread; made by `KIVODataBuffer:loadAsync` and `saveAsync`.",
	functions = {
	},
}
