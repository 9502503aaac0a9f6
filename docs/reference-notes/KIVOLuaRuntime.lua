return {
	about = "The script state: error reports, stack and value dumps, and collection reports.",
	functions = {
		debugCall = { "(callback: function) -> nothing", "calls the function (the last argument) with no arguments, protected: an error in it is logged with its traceback and the call returns normally" },
		dump = { "(name: string, value: any, verbose: boolean = true) -> nothing", "logs the value's type, address and contents under the name; when verbose, a table's members and an object's `tostring` too (each table once)" },
		dumpStack = { "(verbose: boolean = true) -> nothing", "logs every local and temporary of the calling functions, outermost first, as `dump` does" },
		reportGC = { "(report: boolean = false) -> nothing", "logs a line for each engine object the collector frees while on (read from the last argument; no argument turns it off)" },
		traceback = { "(message: any = nil) -> nothing", "logs the message and the stack trace, as an error in a protected call would (through the script's traceback function when one is set)" },
	},
}
