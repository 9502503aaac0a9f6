local include = ...
local TODO

return {
	about = "A curve of three-component vectors, each component eased like a scalar curve.",
	functions = include({ "node", "animcurve" }, {
	}),
}
