local TODO

return {
	about = "The script state: garbage collection, histograms and leak reports.",
	functions = {
		debugCall = { "() -> nothing", TODO },
		dump = { "(a1: string, a2: any, a3: boolean = true) -> nothing", TODO },
		dumpStack = { "(a1: boolean = true) -> nothing", TODO },
		reportGC = { "() -> nothing", TODO },
		traceback = { "() -> nothing", TODO },
	},
}
