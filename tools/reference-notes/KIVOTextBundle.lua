local TODO

return {
	about = "A gettext `.mo` catalogue answering `lookup`.",
	functions = {
		load = { "(a1: string) -> r1: ?", TODO },
		lookup = { "(a1: string) -> r1: ?, r2: ?", TODO },
	},
}
