return {
	about = "A load or save of a data buffer on a task thread, made by `KIVODataBuffer:loadAsync` and `saveAsync`; it calls back on the main thread.",
	functions = {
	},
}
