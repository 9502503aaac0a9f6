local TODO

return {
	about = "Numbered log messages with levels, to standard output or a log file.",
	functions = {
		closeFile = { "() -> nothing", TODO },
		isDebugBuild = { "() -> r1: ?", TODO },
		log = { "(a1: string) -> nothing", TODO },
		openFile = { "(a1: string) -> nothing", TODO },
		registerLogMessage = { '(a1: number, a2: string = "", a3: number = LOG_STATUS) -> nothing', TODO },
		setLogLevel = { "(a1: number = LOG_NONE) -> nothing", TODO },
		setTypeCheckLuaParams = { "(a1: boolean = false) -> nothing", TODO },
	},
}
