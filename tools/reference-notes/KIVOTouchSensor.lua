local TODO

return {
	about = "Touches (fingers, the left mouse button) reported to one callback.",
	functions = {
		down = { "() -> nothing", TODO },
		getActiveTouches = { "() -> nothing", TODO },
		getTouch = { "() -> r1: ?, r2: ?, r3: ?", TODO },
		hasTouches = { "() -> r1: ?", TODO },
		isDown = { "() -> nothing", TODO },
		setAcceptCancel = { "(a1: boolean) -> nothing", TODO },
		setCallback = { "() -> nothing", TODO },
		setTapMargin = { "(a1: number) -> nothing", TODO },
		setTapTime = { "(a1: number) -> nothing", TODO },
		up = { "() -> nothing", TODO },
		-- was setCallback: function(kind, slot, x, y, taps) called for each change; kind is TOUCH_DOWN, TOUCH_MOVE, TOUCH_UP or TOUCH_CANCEL, x and y window pixels
	},
}
