local include = ...

return {
	about = "A node whose attributes and update come from a script: plain numbers that links and eases can drive, and a function run at each update.",
	notes = {
		"its attributes are numbered from 0: after `reserveAttrs(3)` they are 0, 1 and 2 (`setAttr(0, v)`); an id past them reads nothing.",
	},
	functions = include("node", {
		reserveAttrs = { "(count: number) -> nothing", "gives the node count attributes, numbered 0 to count - 1, all 0 (the old values are dropped)" },
		setCallback = { "(callback: function) -> nothing", "the function run (with the node) at each update of the node: after `scheduleUpdate`, an attribute change or a change of a node it links to" },
	}),
	values = {
		{ "Events (for `setListener`)", { "EVENT_UPDATE", "after each update of the node" } },
	},
}
