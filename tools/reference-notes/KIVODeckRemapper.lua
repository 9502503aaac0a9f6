local TODO

return {
	about = "Sends deck item numbers to other items (mirrored or hidden) before a deck draws them; its entries are node attributes.",
	functions = {
		clearAttrLink = { "(a1: number) -> nothing", TODO },
		clearNodeLink = { "(a1: userdata) -> nothing", TODO },
		forceUpdate = { "() -> nothing", TODO },
		getAttr = { "(a1: number) -> r1: ?", TODO },
		getAttrLink = { "(a1: number) -> r1: ?, r2: ?", TODO },
		getListener = { "(a1: number) -> r1: ?", TODO },
		moveAttr = { "(a1: number, a2: number, a3: number, a4: number = QXEase::SMOOTH) -> nothing", TODO },
		reserve = { "(a1: number = 0) -> nothing", TODO },
		scheduleUpdate = { "() -> nothing", TODO },
		seekAttr = { "(a1: number, a2: number, a3: number, a4: number = QXEase::SMOOTH) -> nothing", TODO },
		setAttr = { "(a1: number, a2: number) -> nothing", TODO },
		setAttrLink = { "(a1: number, a2: userdata, a3: number = attrID) -> nothing", TODO },
		setBase = { "(a1: number = 0) -> nothing", TODO },
		setListener = { "(a1: number) -> nothing", TODO },
		setNodeLink = { "(a1: userdata) -> nothing", TODO },
		setRemap = { "(a1: number, a2: number = item - 1) -> nothing", TODO },
	},
}
