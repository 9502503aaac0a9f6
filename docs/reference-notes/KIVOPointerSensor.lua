return {
	about = "The pointer location of the last event.",
	functions = {
		getLoc = { "() -> x: number, y: number", "where the pointer was at its last move, in window pixels from the top left (whole numbers; 0, 0 before any); `KIVOLayer:wndToWorld` turns them into world coordinates" },
		setCallback = { "(callback: function = nil) -> nothing", "calls callback(x, y) for each move, in window pixels; nil: none" },
	},
}
