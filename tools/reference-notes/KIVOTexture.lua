local TODO

return {
	about = "A texture loaded from a file, an image, a data buffer or a stream.",
	functions = {
		getAge = { "() -> r1: ?", TODO },
		getSize = { "() -> r1: ?", TODO },
		load = { "() -> nothing", TODO },
		release = { "() -> nothing", TODO },
		setFilter = { "(a1: number, a2: number = minFilter) -> nothing", TODO },
		setWrap = { "(a1: boolean) -> nothing", TODO },
		softRelease = { "(a1: number = 0) -> r1: ?", TODO },
	},
}
