local include = ...

return {
	about = "A deck whose items a script draws and bounds through callbacks.",
	notes = {
		"the callbacks run inside the render pass and the bounds queries: draw with `KIVODraw` there and do not change the scene. The draw callback gets (item, xOff, yOff, xScale, yScale), a flipped item showing as a negative scale. The whole-deck bounds are cached: a total-rect callback whose answer changes is asked again only after `setRect` or `setTotalRectCallback`. A callback can be replaced but not removed.",
	},
	functions = include("deck", {
		setDrawCallback = { "(onDraw: function) -> nothing", "called as onDraw(item, xOff, yOff, xScale, yScale) to draw each item (1-based, flags removed) in model units" },
		setRect = { "(xMin: number, yMin: number, xMax: number, yMax: number) -> nothing", "the bounds of every item, and of the deck, when no rect callback gives them" },
		setRectCallback = { "(onRect: function) -> nothing", "called as onRect(item) for an item's bounds; returns xMin, yMin, xMax, yMax" },
		setTotalRectCallback = { "(onTotalRect: function) -> nothing", "called as onTotalRect() for the bounds of all items; returns xMin, yMin, xMax, yMax" },
	}),
}
