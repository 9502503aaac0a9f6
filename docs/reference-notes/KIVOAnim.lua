return {
	about = "A timer that plays animation curves onto node attributes, absolute or relative.",
	functions = {
		apply = { "(t0: number = 0, t1: number = t0) -> nothing", "applies the links now: with one time, each absolute link sets the curve's value at it (relative links do nothing); with two, absolute links set the value at t1 and relative links add the change from t0 to t1" },
		getLength = { "() -> length: number", "the length of the longest curve linked (the span the anim plays)" },
		reserveLinks = { "(count: number) -> nothing", "makes count empty links (1-based), dropping the old ones" },
		setLink = { "(index: number, curve: KIVOAnimCurve|KIVOAnimCurveVec|KIVOAnimCurveQuat, target: object, attrID: number, relative: boolean = false) -> nothing", "link index (1-based, within `reserveLinks`) plays the curve onto the target node's attribute; relative adds the curve's change each step instead of setting its value; the span grows to the curve's length" },
	},
}
