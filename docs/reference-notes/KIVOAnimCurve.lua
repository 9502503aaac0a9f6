local include = ...

return {
	about = "A scalar curve of keys over the ease types; timers raise key-frame events from it.",
	notes = {
		"set the keys in order of time: the curve does not sort them and reads them as if ascending. `setKey` needs `reserveKeys` first; an index past the reserved count is refused with a log message.",
	},
	functions = include({ "node", "animcurve" }, {
		getValueAtTime = { "(time: number) -> value: number", "the curve's value at the time, wrapped by the wrap mode (0 without keys)" },
		setKey = { "(index: number, time: number, value: number = 0, easeType: number = KIVOEaseType.SMOOTH, weight: number = 1) -> nothing", "sets key index (1-based, within `reserveKeys`): its time, its value, the ease to the next key, and how much of that ease (0: a straight line, 1: all of it)" },
	}),
	values = {
		{ "Wrap modes (for `setWrapMode`)", { "CLAMP", "holds the first and last values" }, { "WRAP", "repeats the keys" },
			{ "MIRROR", "plays the keys forwards and backwards in turn" }, { "APPEND", "repeats the keys, each repeat starting where the last ended" } },
		{ "Attributes (for `getAttr`, `setAttr`, links)", { "ATTR_TIME", "the time the curve is read at" }, { "ATTR_VALUE", "the value at that time" } },
		{ "Events (for `setListener`)", { "EVENT_UPDATE", "after each update of the curve" } },
	},
}
