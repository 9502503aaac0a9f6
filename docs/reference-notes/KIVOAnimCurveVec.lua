local include = ...

return {
	about = "A curve of three-component vectors, each component eased like a scalar curve.",
	notes = {
		"set the keys in order of time: the curve does not sort them and reads them as if ascending. `setKey` needs `reserveKeys` first; an index past the reserved count is refused with a log message.",
	},
	functions = include({ "node", "animcurve" }, {
	}),
	values = {
		{ "Wrap modes (for `setWrapMode`)", { "CLAMP", "holds the first and last values" }, { "WRAP", "repeats the keys" },
			{ "MIRROR", "plays the keys forwards and backwards in turn" }, { "APPEND", "repeats the keys, each repeat starting where the last ended" } },
		{ "Attributes (for `getAttr`, `setAttr`, links)", { "ATTR_TIME", "the time the curve is read at" }, { "ATTR_VALUE", "the value at that time" } },
		{ "Events (for `setListener`)", { "EVENT_UPDATE", "after each update of the curve" } },
	},
}
