local include = ...
local TODO

return {
	about = "A colour node: its own colour times an inherited one plus an added one.",
	functions = include("node", {
		moveColor = { "(a1: number, a2: number, a3: number, a4: number, a5: number) -> nothing", TODO },
		seekColor = { "(a1: number, a2: number, a3: number, a4: number, a5: number) -> nothing", TODO },
		setColor = { "(a1: number, a2: number, a3: number, a: number = 1.0) -> nothing", TODO },
		setParent = { "(a1: KIVONode = nil) -> nothing", TODO },
	}),
}
