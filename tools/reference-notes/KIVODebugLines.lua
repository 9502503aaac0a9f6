local TODO

return {
	about = "Which debug outlines are drawn, in which colour and width.",
	functions = {
		setStyle = { "(a1: number, a2: number = 1, r: number = 1.0, g: number = 1.0, b: number = 1.0, a: number = 1.0) -> nothing", TODO },
		showStyle = { "(a1: number, a2: boolean = true) -> nothing", TODO },
	},
}
