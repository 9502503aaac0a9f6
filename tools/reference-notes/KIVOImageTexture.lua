local TODO

return {
	about = "A texture that is also an editable image.",
	functions = {
		getAge = { "() -> r1: ?", TODO },
		invalidate = { "(a1: number = 0, a2: number = 0, a3: number = 0, a4: number = 0) -> nothing", TODO },
		release = { "() -> nothing", TODO },
		setFilter = { "(a1: number, a2: number = minFilter) -> nothing", TODO },
		setWrap = { "(a1: boolean) -> nothing", TODO },
		softRelease = { "(a1: number = 0) -> r1: ?", TODO },
	},
}
