local TODO

return {
	about = "The ease curves, as constants for every eased move and seek.",
	functions = {
	},
}
