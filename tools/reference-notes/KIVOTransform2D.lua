local TODO

return {
	about = "The transform of 2D scenes.",
	functions = {
	},
}
