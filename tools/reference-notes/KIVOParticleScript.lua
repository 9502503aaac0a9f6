local TODO

return {
	about = "A particle program, built one instruction per call, that sets particles up and draws them.",
	functions = {
		add = { "() -> nothing", TODO },
		angleVec = { "() -> nothing", TODO },
		cos = { "() -> nothing", TODO },
		cycle = { "() -> nothing", TODO },
		div = { "() -> nothing", TODO },
		ease = { "() -> nothing", TODO },
		easeDelta = { "() -> nothing", TODO },
		mul = { "() -> nothing", TODO },
		norm = { "() -> nothing", TODO },
		packConst = { "(a1: number = 0) -> r1: ?", TODO },
		packReg = { "(a1: number = 0.0) -> r1: ?", TODO },
		rand = { "() -> nothing", TODO },
		randVec = { "() -> nothing", TODO },
		set = { "() -> nothing", TODO },
		sin = { "() -> nothing", TODO },
		sprite = { "() -> nothing", TODO },
		sub = { "() -> nothing", TODO },
		tan = { "() -> nothing", TODO },
		time = { "() -> nothing", TODO },
		vecAngle = { "() -> nothing", TODO },
		wrap = { "() -> nothing", TODO },
	},
}
