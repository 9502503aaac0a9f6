return {
	about = "A rectangle that clips the props that name it.",
	notes = {
		"the rectangle lies in the scissor rect's own space and moves with its transform: the clip is the window-aligned box around its corners (and inside the parent rect's), so a rotated one clips to a larger box.",
	},
	functions = {
		getRect = { "() -> xMin: number, yMin: number, xMax: number, yMax: number", "the rectangle, in the rect's own space" },
		setRect = { "(xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0) -> nothing", "the rectangle, in the rect's own space" },
		setScissorRect = { "(parent: KIVOScissorRect = nil) -> nothing", "clips further to the parent rect; nil takes it away (a parent that is this rect or lies below it is refused, with a log line)" },
	},
}
