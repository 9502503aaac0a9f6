#include "SimTestContext.h"

#include "kivo-sim/actions/KIVOActionMgr.h"
#include "kivo-sim/sim/AKUSim.h"
#include "kivo-sim/sim/KIVOCoroutine.h"

#include <gtest/gtest.h>

// Coroutines log what they see into the global `log`; each update adds a
// "|" so the test reads in which update (and order) things happened.
namespace {

const char* const kLog =
	"log = {}\n"
	"function note(...) local parts = {} for i = 1, select('#', ...) do parts[i] = tostring(select(i, ...)) end\n"
	"  log[#log + 1] = table.concat(parts, ',') end\n"
	"function frame() log[#log + 1] = '|' end\n";

void RunUpdates(SimTestContext& context, int updates, double step) {
	for (int i = 0; i < updates; ++i) {
		context.Step(step);
		context.Run("frame()");
	}
}

std::string RunAndLog(SimTestContext& context, int updates, double step) {
	RunUpdates(context, updates, step);
	return context.RunCaptured("print(table.concat(log, ' '))");
}

} // namespace

TEST(Coroutine, FirstResumeTakesRunsArgumentsAndYieldsReturnTheStep) {
	SimTestContext context;
	context.Run(kLog);
	context.Run(
		"local co = KIVOCoroutine.new()\n"
		"co:run(function(...) note('args', ...) while true do note('yield', coroutine.yield()) end end, 1, 2)\n"
		"KIVOCoroutine.new():run(function(...) note('none', select('#', ...)) end)\n");
	// the first update: a zero step for the new coroutines, then the whole
	// start-up as one step; later ones step by the time between updates.
	// The second value is the last update's duration: none has completed
	// during the first, and on a frozen clock each takes no time.
	EXPECT_EQ(RunAndLog(context, 2, 0.5), "args,1,2 none,0 yield,0.5,0.016666666666667 | yield,0.5,0 |\n");
}

TEST(Coroutine, EndingAndStopping) {
	SimTestContext context;
	context.Run(kLog);
	context.Run(
		"returns = KIVOCoroutine.new()\n"
		"returns:setListener(KIVOAction.EVENT_STOP, function(self) note('stop', self == returns) end)\n"
		"returns:run(function() note('body') end)\n"
		"waits = KIVOCoroutine.new()\n"
		"waits:run(function() while true do coroutine.yield() end end)\n"
		"selfStop = KIVOCoroutine.new()\n"
		"selfStop:run(function() selfStop:stop() note('stopped', selfStop:isActive(), selfStop:isDone()) coroutine.yield() note('never') end)\n");
	context.Step(0.1);
	context.Run(
		"note(returns:isBusy(), returns:isDone(), selfStop:isDone())\n"
		"waits:stop() note(waits:isActive(), waits:isDone())\n");
	EXPECT_EQ(RunAndLog(context, 1, 0.1), "body stop,true stopped,false,false false,false,true false,true |\n");
}

TEST(Coroutine, ErrorsAreReportedWithTheThreadsTraceAndStopOnlyThatCoroutine) {
	SimTestContext context;
	context.Run(kLog);
	context.Run(
		"failing = KIVOCoroutine.new()\n"
		"failing:run(function() coroutine.yield() local function deep() error('body failed') end deep() end)\n"
		"KIVOCoroutine.new():run(function() while true do note('alive') coroutine.yield() end end)\n");
	const std::string output = CapturedOutput([&] { RunUpdates(context, 2, 0.1); });
	EXPECT_NE(output.find("body failed"), std::string::npos) << output;
	EXPECT_NE(output.find("in function 'deep'"), std::string::npos) << output;
	EXPECT_EQ(context.RunCaptured("print(table.concat(log, ' '), failing:isActive())"),
		"alive alive | alive |\tfalse\n");
}

TEST(Coroutine, BlockOnActionFreezesUntilTheActionStopsAndResumesInTheRightPass) {
	SimTestContext context;
	context.Run(kLog);
	// busy: started, and with auto-stop off it stays so until stopped
	context.Run(
		"gate = KIVOAction.new() gate:setAutoStop(false) gate:start()\n"
		"local function waiter(name) return function()\n"
		"  note(name, 'waits', KIVOCoroutine.blockOnAction(gate))\n"
		"  while true do note(name) coroutine.yield() end end end\n"
		"early = KIVOCoroutine.new() early:run(waiter('early'))\n"
		"opener = KIVOCoroutine.new()\n"
		"opener:run(function() coroutine.yield() coroutine.yield() note('open') gate:stop() coroutine.yield() end)\n"
		"late = KIVOCoroutine.new() late:run(waiter('late'))\n"
		// never started, so not busy: no wait at all
		"KIVOCoroutine.new():run(function() note('free', select('#', KIVOCoroutine.blockOnAction(KIVOAction.new()))) end)\n");
	EXPECT_EQ(RunAndLog(context, 4, 0.25),
		"free,0 | open late,waits,0.25,0 late | early,waits,0.25,0 early late | early late |\n");
}

TEST(Coroutine, BlockOnActionAwayFromTheCoroutinesOwnThreadDoesNothing) {
	SimTestContext context;
	context.Run(kLog);
	context.Run(
		"gate = KIVOAction.new() gate:setAutoStop(false) gate:start()\n"
		// from a Lua coroutine nested in the body
		"KIVOCoroutine.new():run(function()\n"
		"  local nested = coroutine.wrap(function() note('nested', select('#', KIVOCoroutine.blockOnAction(gate))) return 'done' end)\n"
		"  note(nested())\n"
		"  while true do note('body') coroutine.yield() end end)\n"
		// from a stop listener that runs inside another action's step
		"local stopper = KIVOAction.new()\n"
		"stopper:setListener(KIVOAction.EVENT_STOP, function() note('listener', select('#', KIVOCoroutine.blockOnAction(gate))) end)\n"
		"stopper:start()\n"
		// outside the update
		"note('outside', select('#', KIVOCoroutine.blockOnAction(gate)))\n");
	const std::string output = CapturedOutput([&] { RunUpdates(context, 2, 0.1); });
	EXPECT_EQ(output.find("attempt to yield"), std::string::npos) << output;
	EXPECT_EQ(context.RunCaptured("print(table.concat(log, ' '))"),
		"outside,0 nested,0 done body listener,0 body | body |\n");
}

TEST(Coroutine, RunAgainAndStartAgainNeverResumeAThreadThatCannotRun) {
	SimTestContext context;
	context.Run(kLog);
	context.Run(
		// run from inside its own body: the body goes on to its yield, the
		// new function starts at the next update
		"again = KIVOCoroutine.new()\n"
		"again:run(function() note('first') again:run(function(x) note('second', x) coroutine.yield() note('second on') end, 'x')\n"
		"  note('first on') coroutine.yield() note('first never') end)\n"
		// a finished thread still holds what it returned
		"finished = KIVOCoroutine.new()\n"
		"finished:run(function() note('finished') return function() note('results called') end end)\n");
	context.Step(0.1);
	context.Run("frame() finished:start()");
	EXPECT_EQ(RunAndLog(context, 2, 0.1), "first first on finished second,x | second on | |\n");
	EXPECT_EQ(context.RunCaptured("print(finished:isActive(), again:isActive())"), "false\tfalse\n");
}

// Stopped from outside, the coroutine's old thread goes before its stop
// listener runs, so a body the listener gives it with run is kept and runs.
TEST(Coroutine, ABodyGivenByTheStopListenerOfAnOutsideStopRuns) {
	SimTestContext context;
	context.Run(kLog);
	context.Run(
		"restarted = false\n"
		"co = KIVOCoroutine.new()\n"
		"co:run(function() note('first') while true do coroutine.yield() end end)\n"
		"co:setListener(KIVOAction.EVENT_STOP, function()\n"
		"  if restarted then return end\n"
		"  restarted = true\n"
		"  co:run(function() note('second') coroutine.yield() note('second on') end)\n"
		"end)\n");
	context.Step(0.1);
	context.Run("frame() co:stop() note(co:isActive(), co:isDone())");
	EXPECT_EQ(RunAndLog(context, 2, 0.1), "first | true,false second | second on |\n");
}

TEST(Coroutine, ThrottlePauseAndCurrentThread) {
	SimTestContext context;
	context.Run(kLog);
	context.Run(
		"co = KIVOCoroutine.new()\n"
		"co:run(function() note(KIVOCoroutine.currentThread() == co) while true do note(coroutine.yield()) end end)\n"
		"co:throttle(2)\n"
		"note(select('#', KIVOCoroutine.currentThread()))\n");
	context.Step(0.25);
	context.Run("frame() co:pause()");
	context.Step(0.25);
	context.Run("frame() co:pause(false)");
	EXPECT_EQ(RunAndLog(context, 1, 0.25), "0 true 0.5,0.016666666666667 | | 0.5,0 |\n");
}

TEST(Coroutine, ThreadInfoLabelsTheRunFunction) {
	SimTestContext context;
	context.Run(
		"KIVOActionMgr.setThreadInfoEnabled(true)\n"
		"co = KIVOCoroutine.new()\n"
		"\n\n\n\n\n\n\n\n\n"
		"co:run(function() end)\n",
		"@labels.lua");
	KIVOCoroutine* coroutine = GlobalObject<KIVOCoroutine>("co");
	ASSERT_NE(coroutine, nullptr);
	EXPECT_EQ(std::string(coroutine->GetDebugLabel().c_str()), "Lua:@labels.lua:12");
}
