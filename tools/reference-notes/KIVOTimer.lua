local TODO

return {
	about = "An action that moves a time across a span in one of seven play modes, with span events.",
	functions = {
		clearAttrLink = { "(a1: number = 0) -> nothing", TODO },
		clearNodeLink = { "(a1: KIVONode = nil) -> nothing", TODO },
		forceUpdate = { "() -> nothing", TODO },
		getAttr = { "(a1: number = 0) -> r1: ?", TODO },
		getAttrLink = { "(a1: number = 0) -> r1: ?, r2: ?", TODO },
		getSpeed = { "() -> r1: ?", TODO },
		getTime = { "() -> r1: ?", TODO },
		getTimesExecuted = { "() -> r1: ?", TODO },
		moveAttr = { "(a2: number = 0, a3: number = 0, a4: number = QXEase::SMOOTH) -> nothing", TODO },
		scheduleUpdate = { "() -> nothing", TODO },
		seekAttr = { "(a2: number = 0, a3: number = 0, a4: number = QXEase::SMOOTH) -> nothing", TODO },
		setAttr = { "(a1: number = 0, a2: number = 0) -> nothing", TODO },
		setAttrLink = { "(a1: number = 0, a2: KIVONode = nil, a3: number = attrID) -> nothing", TODO },
		setCurve = { "(a1: KIVOAnimCurve = nil) -> nothing", TODO },
		setMode = { "(a1: number = NORMAL) -> nothing", TODO },
		setNodeLink = { "(a1: KIVONode = nil) -> nothing", TODO },
		setSpan = { "(a1: number = 0, a2: number = 1) -> nothing", TODO },
		setSpeed = { "(a1: number = 1) -> nothing", TODO },
		setTime = { "(a1: number = 0) -> nothing", TODO },
	},
}
