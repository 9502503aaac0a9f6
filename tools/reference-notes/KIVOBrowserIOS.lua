local TODO

return {
	functions = {
		canOpenURL = { '(a1: string = "") -> r1: ?', TODO },
		openURL = { '(a1: string = "") -> r1: ?', TODO },
		openURLWithParams = { "(a1: string = nil) -> nothing", TODO },
	},
}
