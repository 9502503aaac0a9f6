local TODO

return {
	about = "A node whose attributes and update come from a script.",
	functions = {
		clearAttrLink = { "(a1: number = 0) -> nothing", TODO },
		clearNodeLink = { "(a1: KIVONode = nil) -> nothing", TODO },
		forceUpdate = { "() -> nothing", TODO },
		getAttr = { "(a1: number = 0) -> r1: ?", TODO },
		getAttrLink = { "(a1: number = 0) -> r1: ?, r2: ?", TODO },
		getListener = { "(a1: number = 0) -> r1: ?", TODO },
		moveAttr = { "(a2: number = 0, a3: number = 0, a4: number = QXEase::SMOOTH) -> nothing", TODO },
		reserveAttrs = { "(a1: number = 0) -> nothing", TODO },
		scheduleUpdate = { "() -> nothing", TODO },
		seekAttr = { "(a2: number = 0, a3: number = 0, a4: number = QXEase::SMOOTH) -> nothing", TODO },
		setAttr = { "(a1: number = 0, a2: number = 0) -> nothing", TODO },
		setAttrLink = { "(a1: number = 0, a2: KIVONode = nil, a3: number = attrID) -> nothing", TODO },
		setCallback = { "() -> nothing", TODO },
		setListener = { "() -> nothing", TODO },
		setNodeLink = { "(a1: KIVONode = nil) -> nothing", TODO },
	},
}
