local TODO

return {
	about = "A sound loaded from a file (WAV, OGG/Vorbis, FLAC, MP3) or a data buffer.",
	functions = {
		load = { "(a2: boolean = false, a3: boolean = false) -> nothing", TODO },
		loadBGM = { "() -> nothing", TODO },
		loadSFX = { "() -> nothing", TODO },
		release = { "() -> nothing", TODO },
		-- was loadBGM: streams the file as music (read while it plays)
		-- was loadSFX: loads the file whole as an effect
	},
}
