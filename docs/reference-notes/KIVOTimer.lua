local include = ...

return {
	about = "An action that moves a time across a span in one of seven play modes, with span events.",
	functions = include("node", {
		getSpeed = { "() -> speed: number", "the factor the step time is multiplied by" },
		getTime = { "() -> time: number", "the time within the span (CONTINUE modes: counting every span already played)" },
		getTimesExecuted = { "() -> count: number", "how many spans have ended (EVENT_TIMER_END_SPAN raised)" },
		setCurve = { "(curve: KIVOAnimCurve = nil) -> nothing", "raises EVENT_TIMER_KEYFRAME as the time passes the curve's keys; nil: none" },
		setMode = { "(mode: number) -> nothing", "how the time moves across the span (NORMAL, REVERSE, CONTINUE, CONTINUE_REVERSE, LOOP, LOOP_REVERSE, PING_PONG)" },
		setSpan = { "(startOrLength: number, endTime: number = nil) -> nothing", "the span in seconds: 0 to the length, or start to end" },
		setSpeed = { "(speed: number) -> nothing", "multiplies the step time (2: twice as fast)" },
		setTime = { "(time: number = 0) -> nothing", "moves the time there, kept within the span as the mode does (clamped, or wrapped)" },
	}),
	values = {
		{ "Modes (for `setMode`)", { "NORMAL", "start to end once, then stops" }, { "REVERSE", "end to start once, then stops" },
			{ "CONTINUE", "start to end over and over, the time counting on" }, { "CONTINUE_REVERSE", "backwards over and over, the time counting down" },
			{ "LOOP", "start to end over and over" }, { "LOOP_REVERSE", "end to start over and over" }, { "PING_PONG", "forwards and backwards in turn" } },
		{ "Events (for `setListener`)", { "EVENT_UPDATE", "after each update of the node; (timer)" }, { "EVENT_TIMER_BEGIN_SPAN", "a span begins; the listener gets (timer, timesExecuted)" },
			{ "EVENT_TIMER_END_SPAN", "a span ended; (timer, timesExecuted)" }, { "EVENT_TIMER_LOOP", "the time wrapped for another span; (timer)" },
			{ "EVENT_TIMER_KEYFRAME", "the time passed a key of the curve; (timer, keyIndex (1-based), timesExecuted, keyTime, keyValue)" } },
		{ "Attributes (for `getAttr`, links)", { "ATTR_TIME", "the time (read only)" } },
	},
}
