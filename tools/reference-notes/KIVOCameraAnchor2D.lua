local include = ...
local TODO

return {
	about = "A rectangle of interest for a camera fitter, carried by a parent transform.",
	functions = include("node", {
		setParent = { "(a1: KIVONode = nil) -> nothing", TODO },
		setRect = { "(a1: number, a2: number, a3: number, a4: number) -> nothing", TODO },
	}),
}
