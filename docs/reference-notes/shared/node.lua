-- What every node has: attributes (numbered by the class's ATTR_ constants),
-- links that pull them from other nodes, and instance listeners.
return {
	clearAttrLink = { "(attrID: number) -> nothing", "takes away the link that feeds the attribute" },
	clearNodeLink = { "(source: object) -> nothing", "takes away the dependency on a node set with `setNodeLink`" },
	forceUpdate = { "() -> nothing", "updates the node (and the nodes it depends on) now instead of at the next step's update; call it before reading world values or querying a partition in the step that moved it" },
	getAttr = { "(attrID: number) -> value: number", "the attribute's value (nothing, with a log message, when the node lacks it)" },
	getAttrLink = { "(attrID: number) -> source: object, sourceAttrID: number", "the node (and attribute) the attribute is linked to; nothing without a link" },
	getListener = { "(eventID: number) -> listener: function", "the function called for the event, or nil" },
	moveAttr = { "(attrID: number, delta: number, length: number, easeType: number = KIVOEaseType.SMOOTH) -> driver: KIVOEaseDriver", "adds delta to the attribute over length seconds (an ease driver, started)" },
	scheduleUpdate = { "() -> nothing", "marks the node to be updated in the next step's update" },
	seekAttr = { "(attrID: number, goal: number, length: number, easeType: number = KIVOEaseType.SMOOTH) -> driver: KIVOEaseDriver", "moves the attribute to the goal over length seconds (an ease driver, started)" },
	setAttr = { "(attrID: number, value: number) -> nothing", "sets the attribute (and takes away any link that would overwrite it)" },
	setAttrLink = { "(attrID: number, source: object, sourceAttrID: number = attrID) -> nothing", "feeds the attribute from another node's attribute at every update" },
	setListener = { "(eventID: number, listener: function = nil) -> nothing", "the function called (with the object and the event's values) for the event; nil takes it away" },
	setNodeLink = { "(source: object) -> nothing", "updates this node after the source whenever the source changes" },
}
