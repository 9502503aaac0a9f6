return {
	about = "A sound loaded from a file (WAV, OGG/Vorbis, FLAC, MP3) or a data buffer.",
	notes = {
		"a sound loads once: a second `load` on a loaded sound keeps the first sound (only the group it plays in changes), so `release()` first. Loading before `KIVOFmodStudio.init()` loads nothing.",
	},
	functions = {
		load = { "(source: string|KIVODataBuffer = nil, stream: boolean = false, async: boolean = false) -> nothing", "loads a file path or a buffer's encoded bytes (copied: the buffer may change afterwards), streamed while it plays when stream is true; plays in the master group only; async is ignored (the load always finishes in the call)" },
		loadBGM = { "(source: string|KIVODataBuffer = nil) -> nothing", "streams the sound as music (read while it plays), in the music group" },
		loadSFX = { "(source: string|KIVODataBuffer = nil) -> nothing", "loads the sound whole as an effect, in the effects group" },
		release = { "() -> nothing", "frees the loaded sound, so that the object can load another" },
	},
}
