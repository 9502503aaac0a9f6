local include = ...
local TODO

return {
	about = "Plays a sound, with volume, pitch and pan as node attributes that can be eased.",
	functions = include("node", {
		getPan = { "() -> r1: ?", TODO },
		getPitch = { "() -> r1: ?", TODO },
		getVolume = { "() -> r1: ?", TODO },
		isPlaying = { "() -> r1: ?", TODO },
		moveVolume = { "(a1: number, a2: number) -> nothing", TODO },
		play = { "(a1: userdata, a2: number = 0) -> nothing", TODO },
		seekVolume = { "(a1: number, a2: number) -> nothing", TODO },
		setLooping = { "(a1: boolean = false) -> nothing", TODO },
		setPan = { "(a1: number) -> nothing", TODO },
		setPaused = { "(a1: boolean) -> nothing", TODO },
		setPitch = { "(a1: number) -> nothing", TODO },
		setReusable = { "(a1: boolean) -> nothing", TODO },
		setVolume = { "(a1: number) -> nothing", TODO },
		stop = { "() -> nothing", TODO },
		-- was play: plays a loaded sound from its start
		-- was seekVolume: eases the volume to a value over a time (an action)
	}),
}
