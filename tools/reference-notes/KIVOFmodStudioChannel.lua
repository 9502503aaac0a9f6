local TODO

return {
	about = "Plays a sound, with volume, pitch and pan as node attributes that can be eased.",
	functions = {
		clearAttrLink = { "(a1: number) -> nothing", TODO },
		clearNodeLink = { "(a1: userdata) -> nothing", TODO },
		forceUpdate = { "() -> nothing", TODO },
		getAttr = { "(a1: number) -> r1: ?", TODO },
		getAttrLink = { "(a1: number) -> r1: ?, r2: ?", TODO },
		getListener = { "(a1: number) -> r1: ?", TODO },
		getPan = { "() -> r1: ?", TODO },
		getPitch = { "() -> r1: ?", TODO },
		getVolume = { "() -> r1: ?", TODO },
		isPlaying = { "() -> r1: ?", TODO },
		moveAttr = { "(a1: number, a2: number, a3: number, a4: number = QXEase::SMOOTH) -> nothing", TODO },
		moveVolume = { "(a1: number, a2: number) -> nothing", TODO },
		play = { "(a1: userdata, a2: number = 0) -> nothing", TODO },
		scheduleUpdate = { "() -> nothing", TODO },
		seekAttr = { "(a1: number, a2: number, a3: number, a4: number = QXEase::SMOOTH) -> nothing", TODO },
		seekVolume = { "(a1: number, a2: number) -> nothing", TODO },
		setAttr = { "(a1: number, a2: number) -> nothing", TODO },
		setAttrLink = { "(a1: number, a2: userdata, a3: number = attrID) -> nothing", TODO },
		setListener = { "(a1: number) -> nothing", TODO },
		setLooping = { "(a1: boolean = false) -> nothing", TODO },
		setNodeLink = { "(a1: userdata) -> nothing", TODO },
		setPan = { "(a1: number) -> nothing", TODO },
		setPaused = { "(a1: boolean) -> nothing", TODO },
		setPitch = { "(a1: number) -> nothing", TODO },
		setReusable = { "(a1: boolean) -> nothing", TODO },
		setVolume = { "(a1: number) -> nothing", TODO },
		stop = { "() -> nothing", TODO },
		-- was play: plays a loaded sound from its start
		-- was seekVolume: eases the volume to a value over a time (an action)
	},
}
