local TODO

return {
	about = "A colour node: its own colour times an inherited one plus an added one.",
	functions = {
		clearAttrLink = { "(a1: number) -> nothing", TODO },
		clearNodeLink = { "(a1: userdata) -> nothing", TODO },
		forceUpdate = { "() -> nothing", TODO },
		getAttr = { "(a1: number) -> r1: ?", TODO },
		getAttrLink = { "(a1: number) -> r1: ?, r2: ?", TODO },
		getListener = { "(a1: number) -> r1: ?", TODO },
		moveAttr = { "(a1: number, a2: number, a3: number, a4: number = QXEase::SMOOTH) -> nothing", TODO },
		moveColor = { "(a1: number, a2: number, a3: number, a4: number, a5: number) -> nothing", TODO },
		scheduleUpdate = { "() -> nothing", TODO },
		seekAttr = { "(a1: number, a2: number, a3: number, a4: number = QXEase::SMOOTH) -> nothing", TODO },
		seekColor = { "(a1: number, a2: number, a3: number, a4: number, a5: number) -> nothing", TODO },
		setAttr = { "(a1: number, a2: number) -> nothing", TODO },
		setAttrLink = { "(a1: number, a2: userdata, a3: number = attrID) -> nothing", TODO },
		setColor = { "(a1: number, a2: number, a3: number, a: number = 1.0) -> nothing", TODO },
		setListener = { "(a1: number) -> nothing", TODO },
		setNodeLink = { "(a1: userdata) -> nothing", TODO },
		setParent = { "(a1: KIVONode = nil) -> nothing", TODO },
	},
}
