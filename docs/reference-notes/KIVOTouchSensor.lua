return {
	about = "Touches (fingers, the left mouse button) reported to one callback.",
	notes = {
		"touches are numbered by slot, counted from 0 (at most 16 at once); a slot is reused once its touch has ended. `down`, `isDown` and `up` answer nothing (nil, not false) for a slot of 16 or more and, without a slot, once no touch is left: test them with `if sensor:isDown() then`, not against false. x and y are window pixels from the top left: `KIVOLayer:wndToWorld` turns them into world coordinates.",
	},
	functions = {
		down = { "(touch: number = nil) -> down: boolean", "whether the touch in the slot (0-based; nil: the first active one) began in this step" },
		getActiveTouches = { "() -> ...: number", "the slots (0-based) of the touches still down or ended in this step, oldest first; nothing without any" },
		getTouch = { "(touch: number = 0) -> x: number, y: number, taps: number", "the touch's place in window pixels and its tap count (2 for the second of a double tap)" },
		hasTouches = { "() -> touching: boolean", "whether any touch is down or ended in this step" },
		isDown = { "(touch: number = nil) -> down: boolean", "whether the touch in the slot (0-based; nil: the first active one) is down" },
		setAcceptCancel = { "(accept: boolean) -> nothing", "whether the callback is called with TOUCH_CANCEL when the host cancels every touch (they are forgotten either way)" },
		setCallback = { "(callback: function = nil) -> nothing", "calls callback(kind, touch, x, y, taps) for each change (kind: TOUCH_DOWN, TOUCH_MOVE, TOUCH_UP; touch: the 0-based slot; x, y: window pixels), or callback(TOUCH_CANCEL); nil: none" },
		setTapMargin = { "(margin: number) -> nothing", "how far, in pixels each way, a touch may be from the last one's release to count as another tap (default 50)" },
		setTapTime = { "(seconds: number) -> nothing", "how soon after the last release a touch must begin to count as another tap (default 0.6)" },
		up = { "(touch: number = nil) -> up: boolean", "whether the touch in the slot (0-based; nil: the first active one) ended in this step" },
	},
	values = {
		{ "Touch event kinds (the callback's first argument)", { "TOUCH_DOWN", "a touch began" }, { "TOUCH_MOVE", "a touch moved" },
			{ "TOUCH_UP", "a touch ended" }, { "TOUCH_CANCEL", "the host cancelled every touch (only with `setAcceptCancel(true)`)" } },
	},
}
