return {
	about = "A rectangle that clips the props that name it.",
	notes = {
		"the rectangle is in the scissor rect's own space: it moves and scales with the transform (and its parents), and clips in window pixels where it lands. A scissor rect that names itself, directly or through others, as its parent never ends clipping.",
	},
	functions = {
		getRect = { "() -> xMin: number, yMin: number, xMax: number, yMax: number", "the rectangle as set" },
		setRect = { "(xMin: number = 0, yMin: number = 0, xMax: number = 0, yMax: number = 0) -> nothing", "the rectangle, in the scissor rect's own space" },
		setScissorRect = { "(parent: KIVOScissorRect = nil) -> nothing", "a scissor rect that also clips this one's props (clipping areas nest); nil: none" },
	},
}
