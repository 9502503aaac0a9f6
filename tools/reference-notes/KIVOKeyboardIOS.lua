local include = ...
local TODO

return {
	functions = include("node", {
		getText = { "() -> r1: ?", TODO },
		hideKeyboard = { "() -> nothing", TODO },
		showKeyboard = { '(a1: string = "", a2: number = 0, a3: number = 0, a4: boolean = false, a5: number = 0, a6: number = 0) -> nothing', TODO },
	}),
}
