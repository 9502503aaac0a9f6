local TODO

return {
	about = "A frame buffer whose picture lands in a texture props can draw with.",
	functions = {
		getAge = { "() -> r1: ?", TODO },
		getSize = { "() -> r1: ?", TODO },
		init = { "(a1: number, a2: number, a3: number = QGL_RGBA8, a4: number = 0, a5: number = 0) -> nothing", TODO },
		release = { "() -> nothing", TODO },
		setFilter = { "(a1: number, a2: number = minFilter) -> nothing", TODO },
		setWrap = { "(a1: boolean) -> nothing", TODO },
		softRelease = { "(a1: number = 0) -> r1: ?", TODO },
	},
}
