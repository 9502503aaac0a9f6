#include "../SimTestFixtures.h"

#include "kivo-sim/anim/KIVOAnimCurve.h"
#include "kivo-sim/anim/KIVOTimer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A timer in the scripts' globals as `timer`, every event journalled into
// `events` as "<name><arguments after the timer>", and `settle(step)` to run
// one update of the tree after the timer's first (zero) step.
const char* const kTimerScript =
	"events = {}\n"
	"function record(name)\n"
	"  return function(self, ...)\n"
	"    local parts = { name }\n"
	"    for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end\n"
	"    events[#events + 1] = table.concat(parts, ' ')\n"
	"  end\n"
	"end\n"
	"timer = KIVOTimer.new()\n"
	"timer:setListener(KIVOTimer.EVENT_STOP, record('stop'))\n"
	"timer:setListener(KIVOTimer.EVENT_TIMER_LOOP, record('loop'))\n"
	"timer:setListener(KIVOTimer.EVENT_TIMER_BEGIN_SPAN, record('begin'))\n"
	"timer:setListener(KIVOTimer.EVENT_TIMER_END_SPAN, record('end'))\n"
	"function journal()\n"
	"  print(table.concat(events, ', '))\n"
	"  events = {}\n"
	"end\n";

class TimerTest : public ::testing::Test {
protected:
	TimerTest() {
		KIVOAnimCurve::RegisterLuaType();
		KIVOTimer::RegisterLuaType();
		mContext.Run(kTimerScript);
	}

	// Sets the timer up, starts it and gives it its first (zero) step.
	void Start(const std::string& setup) {
		mContext.Run(setup + "\ntimer:start()\n");
		mContext.Step(0.0f);
	}

	std::string Journal() { return mContext.RunCaptured("journal()"); }
	std::string Eval(const std::string& expression) { return mContext.RunCaptured("print(" + expression + ")"); }

	GraphTestContext mContext;
};

} // namespace

TEST_F(TimerTest, NormalStopsAtTheEndAndCountsTheSpan) {
	Start("");
	EXPECT_EQ(Journal(), "begin 0\n");
	mContext.Step(0.6f);
	EXPECT_EQ(Eval("timer:getTime(), timer:isActive()"), "0.60000002384186\ttrue\n");
	mContext.Step(0.6f);
	// no loop and no new span: the timer ends
	EXPECT_EQ(Journal(), "end 0, stop\n");
	EXPECT_EQ(Eval("timer:getTime(), timer:getTimesExecuted(), timer:isActive()"), "1\t1\tfalse\n");
}

// Each mode from its start, with the steps given: the events of those steps
// and the time (cycles folded in) after them.
TEST_F(TimerTest, ModesAtTheEndsOfTheSpan) {
	struct Case {
		const char* setup;
		std::vector<float> steps;
		const char* events;
		const char* time;
	};
	const Case cases[] = {
		// lands on the start: not stopped by the step, ended by the done test
		{"timer:setMode(KIVOTimer.REVERSE)", {0.5f, 0.5f}, "stop", "0"},
		{"timer:setMode(KIVOTimer.REVERSE)", {0.5f, 0.75f}, "end 0, stop", "0"},
		{"timer:setMode(KIVOTimer.LOOP)", {0.875f, 2.375f},
			"end 0, loop, begin 1, end 1, loop, begin 2, end 2, loop, begin 3", "0.25"},
		{"timer:setMode(KIVOTimer.LOOP_REVERSE)", {0.75f, 0.5f}, "end 0, loop, begin 1", "0.75"},
		{"timer:setMode(KIVOTimer.CONTINUE)", {0.75f, 0.75f}, "end 0, loop, begin 1", "1.5"},
		{"timer:setMode(KIVOTimer.CONTINUE_REVERSE)", {0.75f, 0.75f}, "end 0, loop, begin 1", "-0.5"},
		// ends exactly on the end: turns round once, then runs back
		{"timer:setMode(KIVOTimer.PING_PONG)", {0.5f, 0.5f}, "end 0, loop, begin 1", "1"},
		{"timer:setMode(KIVOTimer.PING_PONG)", {0.5f, 0.5f, 0.25f}, "end 0, loop, begin 1", "0.75"},
		{"timer:setMode(KIVOTimer.PING_PONG)", {0.75f, 0.5f, 1.0f}, "end 0, loop, begin 1, end 1, loop, begin 2", "0.25"},
		// away from the watched bound: no end handling
		{"timer:setMode(KIVOTimer.LOOP) timer:setSpeed(-1)", {0.5f, 3.0f}, "", "-3.5"},
		{"timer:setMode(KIVOTimer.NORMAL) timer:setSpeed(-2)", {0.25f}, "stop", "-0.5"},
		{"timer:setSpeed(0.5)", {1.0f}, "", "0.5"},
		// an unknown mode runs on without bound
		{"timer:setMode(9)", {5.0f, 5.0f}, "", "10"},
	};
	for (const Case& c : cases) {
		mContext.Run("timer:stop() timer:setMode(KIVOTimer.NORMAL) timer:setSpeed(1) timer:setSpan(0, 1)");
		Start(c.setup);
		Journal();
		for (float step : c.steps) mContext.Step(step);
		EXPECT_EQ(Journal(), std::string(c.events) + "\n") << c.setup;
		EXPECT_EQ(Eval("timer:getTime()"), std::string(c.time) + "\n") << c.setup;
	}
}

TEST_F(TimerTest, ZeroLengthSpanEndsWithoutSpanEvents) {
	Start("timer:setSpan(0)");
	EXPECT_EQ(Journal(), "begin 0, stop\n");
	Start("timer:setMode(KIVOTimer.LOOP)");
	mContext.Step(0.0f);
	EXPECT_EQ(Journal(), "begin 0\n");
	mContext.Step(0.5f);
	EXPECT_EQ(Journal(), "stop\n");
}

TEST_F(TimerTest, SetTimePlacesTheTimeByMode) {
	struct Case {
		const char* mode;
		const char* span;
		float time;
		const char* result;  // getTime, then the time after a step of 0.125
	};
	const Case cases[] = {
		{"NORMAL", "0, 1", 0.375f, "0.375 0.5"},
		{"NORMAL", "0, 1", 3.0f, "1 1"},
		{"NORMAL", "0, 1", -3.0f, "0 0.125"},
		{"LOOP", "0, 1", 0.375f, "0.375 0.5"},
		{"LOOP", "0, 1", 3.0f, "0 0.125"},
		{"CONTINUE", "0, 1", 2.5f, "2.5 2.625"},
		{"CONTINUE_REVERSE", "0, 1", 2.5f, "2.5 2.375"},
		{"PING_PONG", "0, 1", 0.375f, "0.375 0.5"},
		// not mirrored: the time of the odd span, running back
		{"PING_PONG", "0, 1", 1.25f, "0.25 0.125"},
		// the wrap arithmetic's rounding is undone inside the span
		{"LOOP", "2, 3.3", 2.7f, "2.7000000476837 2.8250000476837"},
		// a span of no length has one place, its start, never NaN
		{"LOOP", "4, 4", 7.0f, "4 4"},
		{"CONTINUE", "4, 4", 7.0f, "4 4"},
		{"PING_PONG", "4, 4", -7.0f, "4 4"},
	};
	for (const Case& c : cases) {
		Start(std::string("timer:stop() timer:setMode(KIVOTimer.") + c.mode + ") timer:setSpan(" + c.span + ")");
		// after the start, which puts the time at an end of the span
		const std::string before = mContext.RunCaptured("timer:setTime(" + std::to_string(c.time) + ") io.write(timer:getTime(), ' ')");
		mContext.Step(0.125f);
		EXPECT_EQ(before + Eval("timer:getTime()"), std::string(c.result) + "\n") << c.mode << " " << c.time;
	}
}

TEST_F(TimerTest, SetSpanAndMisuse) {
	const std::string output = mContext.RunCaptured(
		"local function current() timer:setMode(KIVOTimer.NORMAL) timer:setTime(-100)\n"
		"  local s = timer:getTime() timer:setTime(100) return s .. '..' .. timer:getTime() end\n"
		"local function span(...) timer:setSpan(...) return current() end\n"
		"timer:setSpan(2, 3) timer:setMode(KIVOTimer.LOOP)\n"
		// refused: no timer, or no number where one is needed; nothing changes
		"local a = select('#', timer.getTime(KIVOAction.new()))\n"
		"local b = select('#', timer:setSpeed('fast'))\n"
		"timer:setSpan('long') timer:setMode('loop')\n"
		"print(a, b, current(), timer:getSpeed())\n"
		"print(span(2), span(2, nil), span(2, 3))\n");
	// the refusals log before the printed lines
	const std::string tail = "0\t0\t2..3\t1\n0..2\t0..2\t2..3\n";
	ASSERT_GE(output.size(), tail.size()) << output;
	EXPECT_EQ(output.substr(output.size() - tail.size()), tail) << output;
}

// Read through attributes and links like any node attribute, never written.
TEST_F(TimerTest, TimeAttributeIsReadOnly) {
	Start("timer:setMode(KIVOTimer.CONTINUE)");
	mContext.Step(1.5f);
	const std::string output = mContext.RunCaptured(
		"timer:setAttr(KIVOTimer.ATTR_TIME, 7)\n"
		"print(timer:getAttr(KIVOTimer.ATTR_TIME), timer:getTime())\n"
		"print(select('#', timer:getAttr(KIVOTimer.ATTR_TIME + 1)))\n");
	EXPECT_EQ(output.substr(0, 8), "1.5\t1.5\n") << output;
	EXPECT_NE(output.find("No such attribute"), std::string::npos) << output;
	EXPECT_EQ(output.substr(output.size() - 2), "0\n") << output;
	// a linked node sees the new time in the same step
	mContext.Run(
		"node = KIVOScriptNode.new() node:reserveAttrs(1)\n"
		"node:setAttrLink(0, timer, KIVOTimer.ATTR_TIME)\n");
	mContext.Step(0.25f);
	EXPECT_EQ(Eval("node:getAttr(0)"), "1.75\n");
}

// Spans the wrap loop cannot leave by subtracting lengths: it ends, the
// time lands in the span (or at its start when the span has no inside), and
// a step over very many spans raises at most kMaxWrapsPerStep span ends.
TEST_F(TimerTest, WrapLoopAlwaysEnds) {
	struct Case {
		const char* setup;
		float step;
		const char* time;
		const char* executed;
	};
	const Case cases[] = {
		// inverted spans: the time holds at the start, nothing is raised
		{"timer:setMode(KIVOTimer.LOOP) timer:setSpan(1, 0)", 5.0f, "1", "0"},
		{"timer:setMode(KIVOTimer.CONTINUE_REVERSE) timer:setSpan(1, 0)", 5.0f, "0", "0"},
		{"timer:setMode(KIVOTimer.PING_PONG) timer:setSpan(1, 0)", 5.0f, "1", "0"},
		// a time so large that one length does not change it
		{"timer:setMode(KIVOTimer.LOOP) timer:setSpeed(1e30)", 1.0f, "0", "0"},
		{"timer:setMode(KIVOTimer.LOOP_REVERSE) timer:setSpeed(1e30)", 1.0f, "1", "0"},
		{"timer:setMode(KIVOTimer.PING_PONG) timer:setSpeed(1e30)", 1.0f, "0", "0"},
		{"timer:setMode(KIVOTimer.LOOP) timer:setSpeed(math.huge)", 1.0f, "0", "0"},
		// a short span far from zero
		{"timer:setMode(KIVOTimer.LOOP) timer:setSpan(1e7, 1e7 + 1)", 1e9f, "10000000", "0"},
		// very many spans: the loop is cut, the rest placed by division
		{"timer:setMode(KIVOTimer.CONTINUE)", 3000.5f, "3000.5", "1024"},
		{"timer:setMode(KIVOTimer.PING_PONG)", 3000.5f, "0", "1024"},
	};
	for (const Case& c : cases) {
		mContext.Run("timer:stop() timer:setSpeed(1) timer:setSpan(0, 1)");
		Start(c.setup);
		mContext.Step(c.step);
		EXPECT_EQ(Eval("timer:getTime(), timer:getTimesExecuted()"), std::string(c.time) + "\t" + c.executed + "\n")
			<< c.setup;
		Journal();
	}
}

namespace {

// Keys at 0, 0.25, 0.5, the span end 1 and past it at 1.5, valued 10 to 50;
// key frames are journalled as "key <index> <times executed> <time> <value>".
const char* const kKeyFrameCurve =
	"curve = KIVOAnimCurve.new() curve:reserveKeys(5)\n"
	"for i, t in ipairs({0, 0.25, 0.5, 1, 1.5}) do curve:setKey(i, t, i * 10) end\n"
	"timer:setCurve(curve)\n"
	"timer:setListener(KIVOTimer.EVENT_TIMER_KEYFRAME, record('key'))\n";

} // namespace

TEST_F(TimerTest, KeyFramesAsTheTimePassesKeys) {
	struct Case {
		const char* setup;
		std::vector<float> steps;
		const char* events;  // of the last step
	};
	const Case cases[] = {
		// a key at the previous time fires, one at the new time waits
		{"", {0.25f}, "key 1 0 0 10"},
		{"", {0.25f, 0.25f}, "key 2 0 0.25 20"},
		// reaching the end fires the first key at or past it, and only that one
		{"", {0.75f, 0.5f}, "key 4 0 1 40, end 0, stop"},
		// a looping timer crossing the end: the end's key, the span events,
		// then the keys of the new span up to the new time
		{"timer:setMode(KIVOTimer.LOOP)", {0.875f, 0.5f}, "key 4 0 1 40, end 0, loop, begin 1, key 1 1 0 10, key 2 1 0.25 20"},
		// a large jump: every key of every span crossed, in order
		{"timer:setMode(KIVOTimer.LOOP)", {2.375f},
			"key 1 0 0 10, key 2 0 0.25 20, key 3 0 0.5 30, key 4 0 1 40, end 0, loop, begin 1, "
			"key 1 1 0 10, key 2 1 0.25 20, key 3 1 0.5 30, key 4 1 1 40, end 1, loop, begin 2, "
			"key 1 2 0 10, key 2 2 0.25 20"},
		// backwards: the keys in falling order
		{"timer:setMode(KIVOTimer.LOOP_REVERSE)", {0.625f}, "key 4 0 1 40, key 3 0 0.5 30"},
		{"timer:setMode(KIVOTimer.REVERSE)", {0.625f, 0.5f}, "key 2 0 0.25 20, key 1 0 0 10, end 0, stop"},
		// reflected at the end: only the keys of the way back, before the span events
		{"timer:setMode(KIVOTimer.PING_PONG)", {0.875f, 0.5f}, "key 4 0 1 40, end 0, loop, begin 1"},
		{"timer:setSpan(2, 3)", {0.5f}, ""},
	};
	for (const Case& c : cases) {
		mContext.Run(std::string("timer:stop() timer:setMode(KIVOTimer.NORMAL) timer:setSpan(0, 1)") + kKeyFrameCurve);
		Start(c.setup);
		for (float step : c.steps) {
			Journal();
			mContext.Step(step);
		}
		EXPECT_EQ(Journal(), std::string(c.events) + "\n") << c.setup << " " << c.steps.size();
	}
}

// The timer keeps its curve alive; anything but a scalar curve clears it.
TEST_F(TimerTest, SetCurveTakesScalarCurvesOnly) {
	mContext.Run(kKeyFrameCurve);
	mContext.Run("curve = nil");
	CollectGarbage();
	Start("");
	mContext.Step(0.25f);
	EXPECT_EQ(Journal(), "begin 0, key 1 0 0 10\n");
	const std::string output = mContext.RunCaptured("timer:setCurve(KIVOScriptNode.new()) timer:setCurve(3)");
	EXPECT_NE(output.find("Bad cast"), std::string::npos) << output;
	EXPECT_EQ(GlobalObject<KIVOTimer>("timer")->GetCurve(), nullptr);
	mContext.Run(kKeyFrameCurve);
	mContext.Run("timer:setCurve()");
	mContext.Step(0.5f);
	EXPECT_EQ(Journal(), "\n");
}

// Listeners that drop the curve, collect it or empty its keys end the scan.
TEST_F(TimerTest, KeyFrameListenersMayChangeTheCurve) {
	const char* const listeners[] = {
		"function(self, i) timer:setCurve(nil) curve = nil collectgarbage('collect') record('key')(self, i) end",
		"function(self, i) curve:reserveKeys(0) record('key')(self, i) end",
		"function(self, i) curve:reserveKeys(1) record('key')(self, i) end",
	};
	for (const char* listener : listeners) {
		mContext.Run(std::string("timer:stop()") + kKeyFrameCurve +
			"timer:setListener(KIVOTimer.EVENT_TIMER_KEYFRAME, " + listener + ")\n");
		Start("timer:setMode(KIVOTimer.LOOP)");
		Journal();
		mContext.Step(0.875f);
		EXPECT_EQ(Journal(), "key 1\n") << listener;
		mContext.Step(2.0f);
		Journal();
	}
}

// A timer's node update does nothing unless it has listeners or pulls, so
// the pass passes it by; what a script gives it after its step, or an
// earlier node's listener gives it during the pass, is seen in its turn.
TEST(TimerNodePass, ATimerGivenWorkAfterItsStepUpdatesInItsPlace) {
	const struct {
		const char* name;
		// run after the timer's step, before the pass, and by a's update listener
		const char* afterStep;
		const char* duringA;
		const char* expected;
	} cases[] = {
		{"no listener", "", "", "a b\n"},
		{"listener set after the step", "t:setListener(U, log('t'))", "", "a t b\n"},
		{"listener set by an earlier node's update", "",
			"t:setListener(U, log('t'))", "a t b\n"},
		{"stopped and collected by an earlier node's update", "",
			"t:stop() t = nil collectgarbage('collect')", "a b\n"},
	};
	for (const auto& testCase : cases) {
		GraphTestContext context;
		KIVOTimer::RegisterLuaType();
		context.Run(
			"order = {}\n"
			"function log(name) return function() order[#order + 1] = name end end\n"
			"U = TestAttrNode.EVENT_UPDATE\n"
			"a, b = TestAttrNode.new(), TestAttrNode.new()\n"
			"b:setListener(U, log('b'))\n"
			"t = KIVOTimer.new() t:setSpan(10) t:setMode(KIVOTimer.LOOP) t:start()\n");
		context.Step(0.0f);
		context.Run(std::string("a:setListener(U, function() order[#order + 1] = 'a' ") +
			testCase.duringA + " end)\n a:scheduleUpdate()");
		// a is listed before the timer steps, b after
		KIVOActionMgr::Get()->Update(0.5f);
		context.Run(std::string(testCase.afterStep) + "\nb:scheduleUpdate()");
		KIVONodeMgr::Get()->Update();
		EXPECT_EQ(context.RunCaptured("print(table.concat(order, ' '))"), testCase.expected) << testCase.name;
	}
}
