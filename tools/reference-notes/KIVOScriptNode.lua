local include = ...
local TODO

return {
	about = "A node whose attributes and update come from a script.",
	functions = include("node", {
		reserveAttrs = { "(a1: number) -> nothing", TODO },
		setCallback = { "(a1: function) -> nothing", TODO },
	}),
}
