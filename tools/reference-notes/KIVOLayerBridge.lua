local TODO

return {
	about = "A transform tied to a source transform and a pair of layers.",
	functions = {
		init = { "(a1: userdata, a2: userdata, a3: userdata) -> nothing", TODO },
	},
}
