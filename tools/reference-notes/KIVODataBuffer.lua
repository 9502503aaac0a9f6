local TODO

return {
	about = "A byte buffer for files, HTTP bodies and codecs (base64, hex, deflate), loaded and saved on a worker when asked.",
	functions = {
		base64Decode = { "() -> nothing", TODO },
		base64Encode = { "() -> nothing", TODO },
		clear = { "() -> nothing", TODO },
		deflate = { "() -> nothing", TODO },
		getSize = { "() -> r1: ?", TODO },
		getString = { "() -> r1: ?", TODO },
		hexDecode = { "() -> nothing", TODO },
		hexEncode = { "() -> nothing", TODO },
		inflate = { "() -> nothing", TODO },
		load = { "(a1: string, a2: number = NO_INFLATE, a3: number = DEFAULT_WINDOW_BITS) -> r1: ?", TODO },
		loadAsync = { "(a1: string, a2: userdata) -> nothing", TODO },
		save = { "(a1: string) -> r1: ?", TODO },
		saveAsync = { "(a1: string, a2: userdata) -> nothing", TODO },
		setString = { "(a1: string) -> nothing", TODO },
		toCppHeader = { '(a1: KIVODataBuffer = nil, a2: string = "", a3: number = kDefaultHeaderColumns) -> nothing', TODO },
	},
}
