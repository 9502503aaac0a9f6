return {
	about = "A timer that moves node attributes along an ease curve over its span.",
	notes = {
		"a driver moves its attributes by the change it was given, added step by step, so other code may move the same attribute at the same time; set the length with `setSpan` and `start()` it. `moveAttr`, `seekAttr`, `moveLoc` and the like make, link and start one for you.",
	},
	functions = {
		reserveLinks = { "(count: number) -> nothing", "makes count empty links (1-based), dropping the old ones" },
		setLink = { "(index: number, target: object, attrID: number, changeOrSource: number|object = 0, easeTypeOrSourceAttrID: number = KIVOEaseType.SMOOTH, easeType: number = KIVOEaseType.SMOOTH) -> nothing", "link index (1-based, within `reserveLinks`) adds the change to the target node's attribute over the span along the ease type; given a node instead of a number, the attribute follows that node's attribute (sourceAttrID) from its value now to the source's, read at every step" },
	},
}
