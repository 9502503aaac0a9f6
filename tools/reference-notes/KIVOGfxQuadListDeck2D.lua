local include = ...
local TODO

return {
	about = "Composite sprites: each item a list of quad pairs drawn in order.",
	functions = include("deck", {
		reserveLists = { "(a1: number) -> nothing", TODO },
		reservePairs = { "(a1: number) -> nothing", TODO },
		reserveQuads = { "(a1: number) -> nothing", TODO },
		reserveUVQuads = { "(a1: number) -> nothing", TODO },
		setList = { "(a1: number, a2: number, a3: number) -> nothing", TODO },
		setPair = { "(a1: number, a2: number, a3: number) -> nothing", TODO },
	}),
}
