local include = ...

return {
	about = "Plays a movie over the whole screen, letterboxed on black.",
	functions = include("node", {
		init = { "(url: string = \"\") -> nothing", "loads the movie from the file or address (replacing the last one); a failure is logged" },
		pause = { "() -> nothing", "pauses the movie, keeping its picture on screen" },
		play = { "() -> nothing", "shows the movie over the screen and plays it (from where it paused); it goes when it ends" },
		setListener = { "(eventID: number, listener: function = nil) -> nothing", "kept for other hosts: the movie player has no events, so nothing is kept" },
		stop = { "() -> nothing", "stops the movie and takes it off the screen" },
	}),
}
