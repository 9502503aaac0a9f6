local TODO

return {
	about = "The build values the host writes (version, build, kind), read as fields.",
	functions = {
	},
}
