-- Functions the animation curves share.
return {
	getLength = { "() -> length: number", "the time from the first key to the last (0 without keys)" },
	getValueAtTime = { "(time: number) -> x: number, y: number, z: number", "the curve's value at the time, wrapped by the wrap mode (a rotation curve: three angles in degrees)" },
	reserveKeys = { "(count: number) -> nothing", "makes count keys (1-based, all zero), dropping the old ones; set each with `setKey`" },
	setKey = { "(index: number, time: number, x: number, y: number, z: number = 0, easeType: number = KIVOEaseType.SMOOTH, weight: number = 1) -> nothing", "sets key index (1-based, within `reserveKeys`): its time, its value (a rotation curve: angles in degrees), the ease to the next key, and how much of that ease (0: a straight line, 1: all of it)" },
	setWrapMode = { "(mode: number = KIVOAnimCurve.CLAMP) -> nothing", "how times before the first key and after the last map onto the keys (CLAMP, WRAP, MIRROR, APPEND)" },
}
