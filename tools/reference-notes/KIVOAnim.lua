local TODO

return {
	about = "A timer that plays animation curves onto node attributes, absolute or relative.",
	functions = {
		apply = { "(a1: number = 0, a2: number = t0) -> nothing", TODO },
		getLength = { "() -> r1: ?", TODO },
		reserveLinks = { "(a1: number) -> nothing", TODO },
		setLink = { "(a1: number, a2: userdata, a3: userdata, a4: number, a5: boolean = false) -> nothing", TODO },
	},
}
