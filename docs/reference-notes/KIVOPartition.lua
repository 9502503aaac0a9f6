local sorted = "sortMode: number = KIVOLayer.SORT_NONE, xScale: number = 0, yScale: number = 0, zScale: number = 0, priorityScale: number = 1"

return {
	about = "The spatial index of a layer's props, answering point, ray and rectangle picks.",
	notes = {
		"queries see props where the last update left them: a prop moved in this step is found at its new place only after `prop:forceUpdate()`. The list queries return the props as separate values (`local a, b = partition:propListForRect(...)`, or `{ partition:propListForRect(...) }` for a table), nothing when none is found. A list query raises an error past about 8,000 props, more than Lua can return at once: query a smaller area.",
	},
	functions = {
		clear = { "() -> nothing", "takes every prop out" },
		insertProp = { "(prop: KIVOProp) -> nothing", "adds a prop (taking it out of any other partition)" },
		propForPoint = { "(x: number, y: number, z: number = 0, sortMode: number = KIVOLayer.SORT_PRIORITY_ASCENDING, xScale: number = 0, yScale: number = 0, zScale: number = 0, priorityScale: number = 1) -> prop: KIVOProp", "the prop at the world point that sorts last (by default the one with the highest priority: the one drawn on top), or nothing" },
		propForRay = { "(x: number, y: number, z: number = 0, dx: number = 0, dy: number = 0, dz: number = 0) -> prop: KIVOProp", "the nearest prop the ray from the point along the direction hits, or nothing" },
		propListForPoint = { "(x: number, y: number, z: number = 0, " .. sorted .. ") -> ...: KIVOProp", "every prop whose bounds hold the world point, sorted by the mode (one value each)" },
		propListForRay = { "(x: number, y: number, z: number = 0, dx: number = 0, dy: number = 0, dz: number = 0, sortMode: number = 2, xScale: number = 0, yScale: number = 0, zScale: number = 0, priorityScale: number = 1) -> ...: KIVOProp", "every prop the ray hits, by default nearest first (mode 2: the distance along the ray), one value each" },
		propListForRect = { "(xMin: number, yMin: number, xMax: number, yMax: number, " .. sorted .. ") -> ...: KIVOProp", "every prop whose bounds meet the world rectangle, sorted by the mode (one value each)" },
		removeProp = { "(prop: KIVOProp) -> nothing", "takes a prop out" },
		reserveLevels = { "(count: number) -> nothing", "the number of grid levels that file props by size (each set with `setLevel`)" },
		setLevel = { "(level: number, cellSize: number, width: number, height: number) -> nothing", "level (1-based) files props into a grid of width x height cells of cellSize world units" },
		setPlane = { "(plane: number = KIVOPartition.PLANE_XY) -> nothing", "the plane the levels' grids lie in" },
	},
	values = {
		{ "Planes (for `setPlane`)", "PLANE_XY", "PLANE_XZ", "PLANE_YZ" },
	},
}
