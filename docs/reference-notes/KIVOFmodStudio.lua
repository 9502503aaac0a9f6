return {
	about = "The sound system with its master, music and effects volumes; call `KIVOFmodStudio.init()` once before loading or playing any sound.",
	notes = {
		"call `KIVOFmodStudio.init()` once before any sound: until then sounds load nothing and channels play nothing, silently, and the volumes read 0.",
		"`mute`, `muteBGM` and `muteSFX` without an argument unmute: pass true to mute.",
	},
	functions = {
		getBGMVolume = { "() -> volume: number", "the volume of the music group (sounds loaded with `loadBGM`); 0 before `init`" },
		getMemoryStats = { "(blocking: boolean = false) -> current: number, peak: number", "the bytes the sound system has allocated now and the most it has had at once" },
		getSFXVolume = { "() -> volume: number", "the volume of the effects group (sounds loaded with `loadSFX`); 0 before `init`" },
		getVolume = { "() -> volume: number", "the master volume, over every sound; 0 before `init`" },
		init = { "(channels: number = 100, bufferLength: number = 0, bufferCount: number = 0, sampleRate: number = 0) -> nothing", "starts the sound system with at most that many sounds playing at once; the mixer's buffer length (in sample frames), buffer count and sample rate in Hz, 0 each: the device's; a second call does nothing" },
		mute = { "(mute: boolean = false) -> nothing", "mutes (true) or unmutes every sound" },
		muteBGM = { "(mute: boolean = false) -> nothing", "mutes (true) or unmutes the music group" },
		muteSFX = { "(mute: boolean = false) -> nothing", "mutes (true) or unmutes the effects group" },
		setBGMVolume = { "(volume: number = 1) -> nothing", "the volume of the music group, which sounds loaded with `loadBGM` play in (1: as recorded)" },
		setLogEnabled = { "(enabled: boolean = true) -> nothing", "logs every failure of the sound system (off by default: a sound that does not load is silent)" },
		setSFXVolume = { "(volume: number = 1) -> nothing", "the volume of the effects group, which sounds loaded with `loadSFX` play in (1: as recorded)" },
		setVolume = { "(volume: number = 1) -> nothing", "the master volume, over every sound (1: as recorded)" },
	},
}
