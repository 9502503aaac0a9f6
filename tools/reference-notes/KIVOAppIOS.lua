local include = ...
local TODO

return {
	functions = include("node", {
		getDirectoryInDomain = { "(a1: number = 0) -> r1: ?", TODO },
		getIPAddress = { "() -> r1: ?", TODO },
		getInterfaceOrientation = { "() -> r1: ?", TODO },
		getUTCTime = { "() -> r1: ?", TODO },
		sendMail = { '(a1: string = "", a2: string = "", a3: string = "") -> nothing', TODO },
		takeCamera = { "() -> nothing", TODO },
	}),
}
