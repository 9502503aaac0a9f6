local include = ...
local TODO

return {
	about = "An action that moves a time across a span in one of seven play modes, with span events.",
	functions = include("node", {
		getSpeed = { "() -> r1: ?", TODO },
		getTime = { "() -> r1: ?", TODO },
		getTimesExecuted = { "() -> r1: ?", TODO },
		setCurve = { "(a1: KIVOAnimCurve = nil) -> nothing", TODO },
		setMode = { "(a1: number) -> nothing", TODO },
		setSpan = { "(a1: number, a2: number = 1) -> nothing", TODO },
		setSpeed = { "(a1: number) -> nothing", TODO },
		setTime = { "(a1: number = 0) -> nothing", TODO },
	}),
}
