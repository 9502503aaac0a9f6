local TODO

return {
	about = "A scalar curve of keys over the ease types; timers raise key-frame events from it.",
	functions = {
		clearAttrLink = { "(a1: number) -> nothing", TODO },
		clearNodeLink = { "(a1: userdata) -> nothing", TODO },
		forceUpdate = { "() -> nothing", TODO },
		getAttr = { "(a1: number) -> r1: ?", TODO },
		getAttrLink = { "(a1: number) -> r1: ?, r2: ?", TODO },
		getLength = { "() -> r1: ?", TODO },
		getListener = { "(a1: number) -> r1: ?", TODO },
		getValueAtTime = { "(a1: number) -> r1: ?", TODO },
		moveAttr = { "(a1: number, a2: number, a3: number, a4: number = QXEase::SMOOTH) -> nothing", TODO },
		reserveKeys = { "(a1: number) -> nothing", TODO },
		scheduleUpdate = { "() -> nothing", TODO },
		seekAttr = { "(a1: number, a2: number, a3: number, a4: number = QXEase::SMOOTH) -> nothing", TODO },
		setAttr = { "(a1: number, a2: number) -> nothing", TODO },
		setAttrLink = { "(a1: number, a2: userdata, a3: number = attrID) -> nothing", TODO },
		setKey = { "(a1: number, a2: number, a3: number = 0) -> nothing", TODO },
		setListener = { "(a1: number) -> nothing", TODO },
		setNodeLink = { "(a1: userdata) -> nothing", TODO },
		setWrapMode = { "(a1: number = CLAMP) -> nothing", TODO },
	},
}
