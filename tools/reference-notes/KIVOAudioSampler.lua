local TODO

return {
	about = "Microphone capture in big-endian 16-bit buffers, read as numbers or bytes.",
	functions = {
		clearAttrLink = { "(a1: number) -> nothing", TODO },
		clearNodeLink = { "(a1: userdata) -> nothing", TODO },
		forceUpdate = { "() -> nothing", TODO },
		getAttr = { "(a1: number) -> r1: ?", TODO },
		getAttrLink = { "(a1: number) -> r1: ?, r2: ?", TODO },
		getListener = { "(a1: number) -> r1: ?", TODO },
		moveAttr = { "(a1: number, a2: number, a3: number, a4: number = QXEase::SMOOTH) -> nothing", TODO },
		pause = { "() -> nothing", TODO },
		prepareBuffer = { "(a1: number, a2: number) -> nothing", TODO },
		read = { '(a1: string = "float") -> r1: ?', TODO },
		resume = { "() -> nothing", TODO },
		scheduleUpdate = { "() -> nothing", TODO },
		seekAttr = { "(a1: number, a2: number, a3: number, a4: number = QXEase::SMOOTH) -> nothing", TODO },
		setAttr = { "(a1: number, a2: number) -> nothing", TODO },
		setAttrLink = { "(a1: number, a2: userdata, a3: number = attrID) -> nothing", TODO },
		setFrequency = { "(a1: number) -> nothing", TODO },
		setListener = { "(a1: number) -> nothing", TODO },
		setNodeLink = { "(a1: userdata) -> nothing", TODO },
		setNumChannels = { "(a1: number) -> nothing", TODO },
		start = { "() -> nothing", TODO },
		stop = { "() -> nothing", TODO },
	},
}
