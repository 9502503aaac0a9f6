local TODO

return {
	functions = {
		showDialog = { '(a1: string = "", a2: string = "", a3: string = nil, a4: string = nil, a5: string = nil, a6: boolean = false) -> nothing', TODO },
	},
}
