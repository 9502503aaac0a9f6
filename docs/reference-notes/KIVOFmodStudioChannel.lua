local include = ...

return {
	about = "Plays a sound, with volume, pitch and pan as node attributes that can be eased.",
	notes = {
		"volume, pitch, pan, pause and looping are kept by the channel and applied to each play; `setLooping` takes effect at the next `play`.",
	},
	functions = include("node", {
		getPan = { "() -> pan: number", "the pan, from -1 (left) to 1 (right)" },
		getPitch = { "() -> pitch: number", "the pitch, as a rate (1: as recorded)" },
		getVolume = { "() -> volume: number", "the volume (1: as recorded)" },
		isPlaying = { "() -> playing: boolean", "whether the channel's last play is still sounding" },
		moveVolume = { "(delta: number, length: number, easeType: number = KIVOEaseType.SMOOTH) -> driver: KIVOEaseDriver", "adds delta to the volume over length seconds (an ease driver, started)" },
		play = { "(sound: KIVOFmodStudioSound, loops: number = 0) -> nothing", "plays a loaded sound from its start, then loops more times (-1: for ever; `setLooping(true)` overrides); stops the channel's last play unless it is reusable (also when the sound holds nothing, which plays nothing)" },
		seekVolume = { "(volume: number, length: number, easeType: number = KIVOEaseType.SMOOTH) -> driver: KIVOEaseDriver", "eases the volume to a value over length seconds (an ease driver, started)" },
		setLooping = { "(looping: boolean = false) -> nothing", "plays loop for ever from the next `play`" },
		setPan = { "(pan: number) -> nothing", "the pan, from -1 (left) to 1 (right)" },
		setPaused = { "(paused: boolean) -> nothing", "pauses or resumes the play (and plays to come start paused while set)" },
		setPitch = { "(pitch: number) -> nothing", "the pitch, as a rate: 2 plays an octave up and twice as fast" },
		setReusable = { "(reusable: boolean) -> nothing", "a reusable channel leaves its last play sounding on when it plays again (overlapping plays), no longer in its control" },
		setVolume = { "(volume: number) -> nothing", "the volume (0: silent, 1: as recorded)" },
		stop = { "() -> nothing", "stops the play" },
	}),
	values = {
		{ "Events (for `setListener`)", { "EVENT_UPDATE", "after each update of the node" } },
		{ "Attributes (for `getAttr`, `setAttr`, `moveAttr`, links)", { "ATTR_VOLUME", "the volume" }, { "ATTR_PITCH", "the pitch" }, { "ATTR_PAN", "the pan" } },
	},
}
