local include = ...

return {
	about = "A colour node: its own colour times an inherited one plus an added one (a prop draws with the result).",
	functions = include("node", {
		moveColor = { "(red: number, green: number, blue: number, alpha: number, length: number, easeType: number = KIVOEaseType.SMOOTH) -> driver: KIVOEaseDriver", "adds the four to the colour over length seconds (an ease driver, started); a length of 0 or less adds them at once and returns nothing" },
		seekColor = { "(red: number, green: number, blue: number, alpha: number, length: number, easeType: number = KIVOEaseType.SMOOTH) -> driver: KIVOEaseDriver", "moves the colour to the four over length seconds (an ease driver, started); a length of 0 or less sets it at once and returns nothing" },
		setColor = { "(red: number, green: number, blue: number, alpha: number = 1) -> nothing", "the node's own colour, each part from 0 to 1" },
		setParent = { "(parent: object = nil) -> nothing", "multiplies the colour by another colour node's (a prop or colour) final colour at every update; nil: no longer" },
	}),
	values = {
		{ "Attributes (for `getAttr`, `setAttr`, `moveAttr`, links)", { "ATTR_R_COL", "red" }, { "ATTR_G_COL", "green" }, { "ATTR_B_COL", "blue" }, { "ATTR_A_COL", "alpha" } },
		{ "Links (for `setAttrLink`)", { "INHERIT_COLOR", "multiplies by the source's final colour (what `setParent` links)" },
			{ "ADD_COLOR", "adds the source's final colour" }, { "COLOR_TRAIT", "the final colour: the source attribute of those links" } },
		{ "Events (for `setListener`)", { "EVENT_UPDATE", "after each update of the node" } },
	},
}
