local include = ...
local TODO

return {
	about = "A scalar curve of keys over the ease types; timers raise key-frame events from it.",
	functions = include({ "node", "animcurve" }, {
		getValueAtTime = { "(a1: number) -> r1: ?", TODO },
		setKey = { "(a1: number, a2: number, a3: number = 0) -> nothing", TODO },
	}),
}
