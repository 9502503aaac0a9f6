local TODO

return {
	about = "Loads or saves a data buffer on a task thread and calls back on the main thread.",
	functions = {
	},
}
