return {
	about = "A task queue served by a worker thread of its own, started with its first task; tasks run in the order given, and their callbacks come at a later update on the main thread.",
	functions = {
	},
}
