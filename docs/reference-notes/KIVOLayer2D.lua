local include = ...

return {
	about = "The layer of 2D scenes: window and world positions as x and y.",
	functions = include("transform2d", {
		setSortScale = { "(x: number = 0, y: number = 0, priority: number = 1) -> nothing", "the weights of location and priority in SORT_VECTOR_ sorts" },
		wndToWorld = { "(x: number, y: number) -> x: number, y: number", "a window position (pixels from the top left, y down) in world units" },
		worldToWnd = { "(x: number, y: number) -> x: number, y: number", "a world point as a window position (pixels from the top left, y down)" },
	}),
}
