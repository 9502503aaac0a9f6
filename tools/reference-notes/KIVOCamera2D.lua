local TODO

return {
	about = "The orthographic camera of 2D layers, placed by x and y.",
	functions = {
	},
}
