local TODO

return {
	about = "A task queue served by a worker thread of its own.",
	functions = {
	},
}
