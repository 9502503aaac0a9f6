local include = ...
local TODO

return {
	about = "A curve of rotations, keys given as three angles in degrees and eased along an arc.",
	functions = include({ "node", "animcurve" }, {
	}),
}
