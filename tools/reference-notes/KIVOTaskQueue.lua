local TODO

return {
	about = "Tasks waiting to run.",
	functions = {
	},
}
