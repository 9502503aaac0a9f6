local TODO

return {
	about = "Slots of transforms feeding a shader's matrix palette.",
	functions = {
		getTransform = { "(a1: number) -> r1: ?", TODO },
		reserve = { "(a1: number = 0, a2: boolean = false) -> nothing", TODO },
		setTransform = { "(a1: number, a2: KIVOTransform = nil) -> nothing", TODO },
	},
}
