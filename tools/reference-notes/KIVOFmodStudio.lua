local TODO

return {
	about = "The sound system with its master, music and effects volumes; call `KIVOFmodStudio.init()` once before loading or playing any sound.",
	notes = {
		"call `KIVOFmodStudio.init()` once before any sound: until then sounds load nothing and channels play nothing, silently.",
	},
	functions = {
		getBGMVolume = { "() -> nothing", TODO },
		getMemoryStats = { "(a1: boolean = false) -> r1: ?, r2: ?", TODO },
		getSFXVolume = { "() -> nothing", TODO },
		getVolume = { "() -> nothing", TODO },
		init = { "(a1: number = 100, a2: number = 0, a3: number = 0, a4: number = 0) -> nothing", TODO },
		mute = { "() -> nothing", TODO },
		muteBGM = { "() -> nothing", TODO },
		muteSFX = { "() -> nothing", TODO },
		setBGMVolume = { "() -> nothing", TODO },
		setLogEnabled = { "(a1: boolean = true) -> nothing", TODO },
		setSFXVolume = { "() -> nothing", TODO },
		setVolume = { "() -> nothing", TODO },
		-- was init: starts the sound system (optional: channel count); until it has run, sounds load nothing and channels play nothing
		-- was setBGMVolume: volume of the music group, which sounds loaded with `loadBGM` play in
		-- was setLogEnabled: logs every failure of the sound system (off by default: a sound that does not load is silent)
		-- was setSFXVolume: volume of the effects group, which sounds loaded with `loadSFX` play in
	},
}
