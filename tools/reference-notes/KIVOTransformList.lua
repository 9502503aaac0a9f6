local TODO

return {
	about = "Slots of transforms feeding a shader's matrix palette.",
	functions = {
		getTransform = { "(a1: number = 1) -> r1: ?", TODO },
		reserve = { "(a1: number = 0, a2: boolean = false) -> nothing", TODO },
		setTransform = { "(a1: number = 1, a2: KIVOTransform = nil) -> nothing", TODO },
	},
}
