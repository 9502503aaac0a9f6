local include = ...

return {
	about = "Microphone capture in 16-bit buffers, read one buffer at a time as numbers or bytes.",
	notes = {
		"a new sampler has no frequency and no channel count: call `setFrequency` and `setNumChannels` before `prepareBuffer`, or it builds nothing (and prints \"invalid arg?\"). Then `start()`, and poll `read()`, which returns nil until a buffer has filled.",
	},
	functions = include("node", {
		pause = { "() -> nothing", "drops what is captured from now on, with the microphone kept open" },
		prepareBuffer = { "(seconds: number, count: number) -> nothing", "opens the microphone with a ring of count buffers of seconds each, in the frequency and channels set; calling it again starts afresh" },
		read = { '(format: string = "float") -> samples: table|string|nil', "takes the oldest unread buffer: \"float\" a table of samples from -1 to 1, \"short\" of whole numbers from -32768 to 32767, \"char\" from -128 to 127, \"raw\" a string of the samples as 16-bit little-endian pairs; channels interleaved; nil when no buffer is waiting or the format is unknown" },
		resume = { "() -> nothing", "keeps what is captured again after `pause`" },
		setFrequency = { "(hz: number) -> nothing", "the capture rate in samples per second (e.g. 44100); takes effect at the next `prepareBuffer`" },
		setNumChannels = { "(channels: number) -> nothing", "the channels per frame (1 mono, 2 stereo); takes effect at the next `prepareBuffer`" },
		start = { "() -> nothing", "starts capturing into the buffers (after `prepareBuffer`); when the ring is full the newest buffer overwrites the oldest unread one" },
		stop = { "() -> nothing", "stops capturing at once" },
	}),
	values = {
		{ "Events (for `setListener`)", { "EVENT_UPDATE", "after each update of the node" } },
	},
}
