/*
 * Drives the simulation's update loop on a clock that moves only when told, and checks elapsed
 * time, loop state and flags, garbage collection, events and hooks. Step moves the clock and runs
 * one update, Advance moves it without an update, and a bare AKUSimStep runs an update over no
 * time at all. Results are read natively through KIVOSim::Get() or as text printed by a script.
 * Many tests take one step first, because the first update treats the whole start-up as its
 * interval.
 */
#include "SimTestContext.h"

#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-sim/gfx/KIVOFrameBuffer.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/sim/AKUSim.h"
#include "kivo-sim/sim/KIVOEnvironment.h"
#include "kivo-sim/sim/KIVOSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// This is the time the simulation has accepted, not the clock's reading: it is 0.5 after a first
// step of 0.5, though the clock starts at 100.
double ElapsedTime() {
	return KIVOSim::Get()->GetSimTime();
}

} // namespace

TEST(Sim, SetupAffirmsTheSingletonsBeforeAnyScriptRuns) {
	SimTestContext context;
	// The native checks come before the script, so a script's use of the classes can't be what
	// created them.
	EXPECT_NE(KIVOSim::Find(), nullptr);
	EXPECT_NE(KIVOEnvironment::Find(), nullptr);
	EXPECT_EQ(context.RunCaptured("print(KIVOSim.getClassName(), KIVOEnvironment.getClassName())"),
		"KIVOSim\tKIVOEnvironment\n");
}

TEST(Sim, FirstUpdateCollectsFullyAndStepsTheWholeStartUp) {
	SimTestContext context;
	// garbage that only a full collection can find: the loop's own
	// incremental step is switched off
	context.Run(
		"KIVOSim.setGCActive(false)\n"
		"collectgarbage('stop')\n"
		"local proxy = newproxy(true)\n"
		"getmetatable(proxy).__gc = function() collected = true end\n"
		"proxy = nil\n");
	context.Step(0.5);
	// The finalizer sits on a proxy because Lua 5.1 honours __gc on userdata and not on tables. It
	// sets a global, so this would print nil if it had not run.
	EXPECT_EQ(context.RunCaptured("print(collected)"), "true\n");
	EXPECT_DOUBLE_EQ(ElapsedTime(), 0.5);
	EXPECT_EQ(KIVOSim::Get()->GetLoopState(), static_cast<uint32_t>(KIVOSim::SIM_STATE_RUNNING));
	context.Step(0.25);
	EXPECT_DOUBLE_EQ(ElapsedTime(), 0.75);
}

TEST(Sim, CollectgarbageIsReplacedByTheFirstUpdate) {
	SimTestContext context;
	EXPECT_EQ(context.RunCaptured("print(type(collectgarbage('count')))"), "number\n");
	context.Step(0.1);
	// The replacement returns nothing, so select counts 0. The warning comes first because the
	// arguments are evaluated before print writes.
	EXPECT_EQ(context.RunCaptured("print(select('#', collectgarbage('count')))"),
		"WARNING: 'collectgarbage' replaced by KIVOSim. Use KIVOSim's 'forceGC', 'setGCStep' and 'setGCActive' instead.\n"
		"0\n");
}

TEST(Sim, EachUpdateStopsTheCollector) {
	SimTestContext context;
	// the loop's incremental step would hand the collector a new threshold
	context.Run("KIVOSim.setGCActive(false)");
	context.Step(0.1);
	// whatever native code restarts, the next update stops again
	lua_gc(context.State(), LUA_GCRESTART, 0);
	context.Step(0.1);
	// a stopped collector leaves the threshold far above the heap
	lua_State* L = context.State();
	// LUA_GCCOUNT is in KB. Each lua_newtable gives a running collector the chance to work, so
	// growth of over 500 KB, about 25 bytes for each of the 20000 dropped tables, shows that it is
	// stopped.
	const int before = lua_gc(L, LUA_GCCOUNT, 0);
	for (int i = 0; i < 20000; ++i) {
		lua_newtable(L);
		lua_pop(L, 1);
	}
	EXPECT_GT(lua_gc(L, LUA_GCCOUNT, 0), before + 500);
}

// 200 small tables of garbage a frame, made inside the step where the
// collector is stopped: each update's collection step does
// the work of what was allocated since the last, so the heap stays near the
// live set instead of growing by some 20 KB a frame.
TEST(Sim, TheDefaultCollectionStepKeepsUpWithSteadyGarbage) {
	SimTestContext context;
	context.Run(
		"live = {} for i = 1, 1000 do live[i] = { i } end\n"
		"KIVOCoroutine.new():run(function()\n"
		"  while true do for i = 1, 200 do local t = { i, i } end coroutine.yield() end\n"
		"end)\n");
	context.Step(1.0 / 60.0);
	lua_State* L = context.State();
	// The baseline is read after the first update, whose full collection has already removed the
	// start-up garbage.
	const int liveKB = lua_gc(L, LUA_GCCOUNT, 0);
	int peakKB = liveKB;
	for (int frame = 0; frame < 20000; ++frame) {
		context.Step(1.0 / 60.0);
		peakKB = std::max(peakKB, lua_gc(L, LUA_GCCOUNT, 0));
	}
	// Uncollected, 20000 frames of some 20 KB would add about 400 MB. The 4 MB allowed is roughly
	// 200 frames' worth.
	EXPECT_LT(peakKB, liveKB + 4 * 1024) << "live " << liveKB << " KB";
}

TEST(Sim, PausedHostThatStopsUpdatingGetsTheWholeGapOnResume) {
	SimTestContext context;
	context.Step(1.0);
	AKUSimSetPaused(true);
	// No update runs in these 4 seconds, as with a host that stops calling while paused.
	context.Advance(4.0);
	AKUSimSetPaused(false);
	EXPECT_EQ(KIVOSim::Get()->GetLoopState(), static_cast<uint32_t>(KIVOSim::SIM_STATE_START));
	context.Step(0.5);
	// Resuming put the loop back in its start state, so the next update takes the 4.0 second gap
	// and its own 0.5 together.
	EXPECT_DOUBLE_EQ(ElapsedTime(), 1.0 + 4.5);
}

TEST(Sim, PausedUpdatesKeepSamplingSoResumeGivesOneFrame) {
	SimTestContext context;
	context.Step(1.0);
	context.Run("KIVOSim.pauseTimer()");
	// Each paused update reads the clock and drops its 2 seconds. Otherwise the resumed update
	// would reach 5.125 instead of 1.125.
	context.Step(2.0);
	context.Step(2.0);
	EXPECT_DOUBLE_EQ(ElapsedTime(), 1.0);
	context.Run("KIVOSim.pauseTimer(false)");
	context.Step(0.125);
	EXPECT_DOUBLE_EQ(ElapsedTime(), 1.125);
}

TEST(Sim, PauseAndResumeEvents) {
	SimTestContext context;
	context.Run(
		"events = {}\n"
		"KIVOSim.setListener(KIVOSim.EVENT_PAUSE, function() events[#events + 1] = 'pause' end)\n"
		"KIVOSim.setListener(KIVOSim.EVENT_RESUME, function() events[#events + 1] = 'resume' end)\n");
	AKUSimSetPaused(false); // running already: nothing
	AKUSimSetPaused(true);
	// A repeated pause is announced again, while a resume is announced only when the simulation
	// was paused, hence "pause pause resume".
	AKUSimSetPaused(true);
	AKUSimSetPaused(false);
	AKUSimSetPaused(false);
	EXPECT_EQ(context.RunCaptured("print(table.concat(events, ' '))"), "pause pause resume\n");
}

TEST(Sim, ResetClockFlagMakesTheNextRunningUpdateAStart) {
	SimTestContext context;
	context.Step(0.1);
	context.Run("KIVOSim.pauseTimer(true) KIVOSim.setLoopFlags(KIVOSim.SIM_LOOP_RESET_CLOCK)");
	context.Step(0.1);
	const uint32_t withReset = KIVOSim::LOOP_FLAGS_DEFAULT | KIVOSim::SIM_LOOP_RESET_CLOCK;
	EXPECT_EQ(KIVOSim::Get()->GetLoopFlags(), withReset); // a paused update leaves it
	context.Run("KIVOSim.pauseTimer(false)");
	// The clock has not moved, but a running update is enough to use up the reset flag, and the
	// flags return to the default 36.
	AKUSimStep();
	EXPECT_EQ(context.RunCaptured("print(KIVOSim.getLoopFlags())"), "36\n");
	context.Run("KIVOSim.setLoopFlags(KIVOSim.SIM_LOOP_RESET_CLOCK)");
	context.Step(0.1);
	EXPECT_EQ(KIVOSim::Get()->GetLoopFlags(), static_cast<uint32_t>(KIVOSim::LOOP_FLAGS_DEFAULT));
	// The start state is passed through within the one update, so the loop is already running
	// again when it ends.
	EXPECT_EQ(KIVOSim::Get()->GetLoopState(), static_cast<uint32_t>(KIVOSim::SIM_STATE_RUNNING));
}

TEST(Sim, LoopFlagDefaults) {
	SimTestContext context;
	// Without an argument, setLoopFlags restores the defaults and clearLoopFlags clears
	// everything. The last line starts from those cleared flags, so 128 is what LOOP_FLAGS_SOAK
	// leaves once 32 is taken out.
	EXPECT_EQ(context.RunCaptured(
				  "KIVOSim.setLoopFlags() print(KIVOSim.getLoopFlags())\n"
				  "KIVOSim.clearLoopFlags() print(KIVOSim.getLoopFlags())\n"
				  "KIVOSim.setLoopFlags(KIVOSim.LOOP_FLAGS_SOAK) KIVOSim.clearLoopFlags(32) print(KIVOSim.getLoopFlags())\n"),
		"36\n0\n128\n");
}

TEST(Sim, TimerErrorSnapsIntervalsNearWholeSteps) {
	// The error is a fraction of a step: with 0.1, an interval of 1.05 steps becomes 1 and 1.95
	// becomes 2, while 1.5 is too far from either and is kept. 0.05 snaps to zero steps, so no
	// time passes.
	const double step = 1.0 / 60.0;
	const struct {
		double steps;
		double expected;
	} cases[] = {
		{1.05, step},
		{1.95, 2.0 * step},
		{1.5, 1.5 * step},
		{0.05, 0.0},
	};
	for (const auto& c : cases) {
		SimTestContext context;
		context.Step(1.0);
		context.Run("KIVOSim.setTimerError(0.1)");
		const double before = ElapsedTime();
		context.Step(c.steps * step);
		// The clock stands near 101, where doubles are about 1.4e-14 apart, so an interval found
		// by subtraction is slightly off and needs a tolerance.
		EXPECT_NEAR(ElapsedTime() - before, c.expected, 1e-12) << c.steps << " steps";
	}
}

TEST(Sim, NonFiniteStepsAreRefused) {
	const double step = 1.0 / 60.0;
	for (const char* value : {"math.huge", "-math.huge", "0 / 0"}) {
		SimTestContext context;
		context.Step(1.0);
		// with a timer error, an infinite step made every interval NaN
		context.Run("KIVOSim.setTimerError(0.1)");
		const std::string output = context.RunCaptured(std::string("KIVOSim.setStep(") + value + ")");
		EXPECT_NE(output.find("refused the step"), std::string::npos) << value << ": " << output;
		// The refused value must leave the default step of 1/60 in place exactly, not merely some
		// finite one.
		EXPECT_EQ(KIVOSim::Get()->GetStep(), step) << value;
		const double before = ElapsedTime();
		context.Step(2.0 * step);
		EXPECT_NEAR(ElapsedTime() - before, 2.0 * step, 1e-12) << value;
	}
}

TEST(Sim, StepConversions) {
	SimTestContext context;
	// With a step of 0.5, 3 frames last 1.5 seconds and 2 seconds hold 4 frames. setStep without
	// an argument goes back to 1/60.
	EXPECT_EQ(context.RunCaptured(
				  "print(KIVOSim.getStep() == 1 / 60)\n"
				  "KIVOSim.setStep(0.5)\n"
				  "print(KIVOSim.framesToTime(3), KIVOSim.timeToFrames(2))\n"
				  "KIVOSim.setStep()\n"
				  "print(KIVOSim.getStep() == 1 / 60)\n"),
		"true\n1.5\t4\ntrue\n");
	const std::string mismatch = context.RunCaptured("print(select('#', KIVOSim.timeToFrames('x')))");
	EXPECT_NE(mismatch.find("Param type mismatch at position 1"), std::string::npos) << mismatch;
	// A mistyped argument gives a warning and no result, so the count of 0 is the last thing
	// printed.
	EXPECT_EQ(mismatch.substr(mismatch.size() - 2), "0\n");
}

static int sStepChanges = 0;

TEST(Sim, StepChangedHookHearsOnlyChanges) {
	SimTestContext context;
	KIVOSim::Get()->SetStepChangedHook([](double) { ++sStepChanges; });
	context.Run("KIVOSim.setStep(0.5) KIVOSim.setStep(0.5) KIVOSim.setStep(0.25)");
	// From the default 1/60, the calls go to 0.5, stay at 0.5, then go to 0.25: two changes.
	EXPECT_EQ(sStepChanges, 2);
}

TEST(Sim, FrameRateRisesOverTheFirstThirtyFrames) {
	SimTestContext context;
	context.Step(0.5);
	// The rate is a mean over 30 samples in which those not yet taken count as zero. One frame of
	// 0.5 seconds is 2 per second, giving 2/30; after 30 such frames the mean is 2.
	EXPECT_FLOAT_EQ(KIVOSim::Get()->GetFrameRate(), 2.0f / 30.0f);
	for (int i = 1; i < 30; ++i) context.Step(0.5);
	EXPECT_FLOAT_EQ(KIVOSim::Get()->GetFrameRate(), 2.0f);
	// a zero interval is no sample
	AKUSimStep();
	EXPECT_FLOAT_EQ(KIVOSim::Get()->GetFrameRate(), 2.0f);
}

// Each figure is scaled back to bytes and compared with the plain call. An unknown letter or a
// number counts as bytes, and unit names work in either case. The loop prints only mismatches, so
// a pass leaves just the last line.
TEST(Sim, MemoryUsageUnits) {
	SimTestContext context;
	// the heap moves a little between two calls; the units differ by far more
	EXPECT_EQ(context.RunCaptured(
				  "local bytes = KIVOSim.getMemoryUsage()\n"
				  "for _, case in ipairs { {'x', 1}, {'B', 1}, {'kb', 1024}, {'K', 1024}, {'MB', 1048576}, {'m', 1048576}, {5, 1} } do\n"
				  "  local usage = KIVOSim.getMemoryUsage(case[1])\n"
				  "  local ratio = usage.lua * case[2] / bytes.lua\n"
				  "  if ratio < 0.9 or ratio > 1.1 then print(case[1], ratio) end\n"
				  "end\n"
				  "print(bytes.texture, bytes.total == bytes.lua, bytes._sys_rss > 0, bytes._sys_vs >= bytes._sys_rss)\n"),
		"0\ttrue\ttrue\ttrue\n");
}

TEST(Sim, FinalizeEventRunsAtTeardownAndMayStillCallTheClass) {
	SimTestContext context;
	// The capture has to enclose Destroy, since the listener runs during teardown. There
	// getElapsedTime yields nil and getListener finds nothing, yet neither call raises an error.
	const std::string output = CapturedOutput([&] {
		context.Run("KIVOSim.setListener(KIVOSim.EVENT_FINALIZE, function()\n"
					"  print('finalize', KIVOSim.getElapsedTime(), KIVOSim.getListener(0) ~= nil)\n"
					"  KIVOSim.setListener(0, nil)\n"
					"end)");
		context.Destroy();
	});
	EXPECT_EQ(output, "finalize\tnil\tfalse\n");
}

TEST(Sim, SetTracebackTakesTheFunctionFromTheCallingCoroutine) {
	SimTestContext context;
	// The handler is passed on the coroutine's own stack, so it must be taken from there and still
	// work after that coroutine has ended. Level 0 keeps Lua from putting a position before
	// "boom".
	EXPECT_EQ(context.RunCaptured(
				  "coroutine.wrap(function()\n"
				  "  KIVOSim.setTraceback(function(message) print('handled', message) end)\n"
				  "end)()\n"
				  "print(pcall(function() end))\n"
				  "error('boom', 0)\n"),
		"true\nhandled\tboom\n");
}

TEST(Sim, HistogramAndCounts) {
	SimTestContext context;
	// No update has run, so the frame count is 0. The last three calls print nothing and let the
	// script finish.
	EXPECT_EQ(context.RunCaptured(
				  "KIVOSim.setHistogramEnabled(true)\n"
				  "print(type(KIVOSim.getHistogram()), type(KIVOSim.getLuaObjectCount()), KIVOSim.getElapsedFrames())\n"
				  "KIVOSim.crash() KIVOSim.openWindow('title', 10, 10) KIVOSim.enterFullscreenMode()\n"),
		"table\tnumber\t0\n");
}

static std::string sOpenedWindow;

// The screen's frame buffer takes the window's size before the host's hook
// opens it; without a hook nothing changes.
TEST(Sim, OpenWindowSizesTheDefaultFrameBufferThenCallsTheHook) {
	SimTestContext context;
	KIVOFrameBuffer* screen = KIVOGfxDevice::Get()->GetDefaultBuffer();
	ASSERT_NE(screen, nullptr);
	const uint32_t width = screen->GetBufferWidth();
	context.Run("KIVOSim.openWindow('title', 200, 100)");
	EXPECT_EQ(screen->GetBufferWidth(), width);

	KIVOSim::Get()->SetOpenWindowHook([](const char* title, uint32_t w, uint32_t h) {
		// The size is read inside the hook, because a check made after openWindow returned could
		// not tell which came first.
		const KIVOFrameBuffer* buffer = KIVOGfxDevice::Get()->GetDefaultBuffer();
		sOpenedWindow = std::string(title) + " " + std::to_string(w) + "x" + std::to_string(h) + " buffer " +
			std::to_string(buffer->GetBufferWidth()) + "x" + std::to_string(buffer->GetBufferHeight());
	});
	context.Run("KIVOSim.openWindow('title', 200, 100)");
	EXPECT_EQ(sOpenedWindow, "title 200x100 buffer 200x100");
	context.Run("KIVOSim.openWindow('again', 64, 32)");
	EXPECT_EQ(sOpenedWindow, "again 64x32 buffer 64x32");
}

static int sPumps = 0;
static int sDeliveries = 0;

TEST(Sim, FrameHooksRunEveryUpdateAndAreSkippedWhenAbsent) {
	SimTestContext context;
	context.Step(0.1); // none installed yet
	KIVOSim::SetTransferPumpHook([] { ++sPumps; });
	KIVOSim::SetTaskDeliveryHook([] { ++sDeliveries; });
	context.Step(0.1);
	// Pausing does not stop the hooks: the update before it and the one after it make the expected
	// 2. The updates with no hook installed add nothing.
	AKUSimSetPaused(true);
	context.Step(0.1);
	KIVOSim::SetTransferPumpHook(nullptr);
	KIVOSim::SetTaskDeliveryHook(nullptr);
	context.Step(0.1);
	EXPECT_EQ(sPumps, 2);
	EXPECT_EQ(sDeliveries, 2);
}
