local include = ...
local TODO

return {
	about = "Microphone capture in big-endian 16-bit buffers, read as numbers or bytes.",
	functions = include("node", {
		pause = { "() -> nothing", TODO },
		prepareBuffer = { "(a1: number, a2: number) -> nothing", TODO },
		read = { '(a1: string = "float") -> r1: ?', TODO },
		resume = { "() -> nothing", TODO },
		setFrequency = { "(a1: number) -> nothing", TODO },
		setNumChannels = { "(a1: number) -> nothing", TODO },
		start = { "() -> nothing", TODO },
		stop = { "() -> nothing", TODO },
	}),
}
