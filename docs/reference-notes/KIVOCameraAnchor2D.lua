local include = ...

return {
	about = "A rectangle of interest for a camera fitter, carried by a parent transform.",
	functions = include("node", {
		setParent = { "(parent: object = nil) -> nothing", "the transform whose world location the rectangle moves with; nil: it stays where it last was" },
		setRect = { "(xMin: number, yMin: number, xMax: number, yMax: number) -> nothing", "the rectangle to keep in view, in world units around the parent's location" },
	}),
	values = {
		{ "Events (for `setListener`)", { "EVENT_UPDATE", "after each update of the anchor" } },
	},
}
