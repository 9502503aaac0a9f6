local include = ...
local TODO

return {
	about = "Sends deck item numbers to other items (mirrored or hidden) before a deck draws them; its entries are node attributes.",
	functions = include("node", {
		reserve = { "(a1: number = 0) -> nothing", TODO },
		setBase = { "(a1: number = 0) -> nothing", TODO },
		setRemap = { "(a1: number, a2: number = item - 1) -> nothing", TODO },
	}),
}
