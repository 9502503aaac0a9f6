/*
 * Drives trees of actions through whole simulation steps and checks which actions were stepped, in
 * which pass and by how much, and what stopping, blocking, re-parenting, collection and teardown
 * do to them. Each test builds its own context, has Lua create the actions as globals and fetches
 * them in C++ by name, while hooks in mOnStep change the tree from inside a running update.
 * Results are read from each action's recorded steps, from captured output and from the journal,
 * which is shared by the whole process and emptied by the context's set-up.
 */
#include "kivo-sim/SimTestFixtures.h"
#include "kivo-sim/SmallStack.h"

#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOCanary.h"
#include "qx-util/system/QXSystemClock.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Steps = std::vector<std::pair<uint32_t, float>>;
using Journal = std::vector<std::string>;

// TestActions a, b, c, named after themselves, made by the script.
const char* kActions =
	"a, b, c = TestAction.new(), TestAction.new(), TestAction.new()\n"
	"a:setName('a') b:setName('b') c:setName('c')\n";

// Looks the global up at each call, so it follows what the script last assigned. Fetch a pointer
// beforehand if the script is going to set the global to nil.
TestAction* Action(const char* name) {
	return GlobalObject<TestAction>(name);
}

} // namespace

TEST(Action, APlainActionWithAutoStopStopsAtItsFirstUpdate) {
	GraphTestContext context;
	// Auto-stop is on unless switched off, and setAutoStop without an argument switches it off.
	// That is why group ends at the first update, having no children to wait for, while kept goes
	// on.
	context.Run(
		"group = KIVOAction.new()\n"
		"group:setListener(KIVOAction.EVENT_STOP, function(...) print('stopped', select('#', ...), (...) == group) end)\n"
		"print(group:start() == group, group:isActive(), group:isBusy(), group:isDone())\n"
		"kept = KIVOAction.new() kept:setAutoStop() kept:start()\n");
	// The listener gets exactly one argument, the action that stopped.
	EXPECT_EQ(CapturedOutput([&] { context.Step(0.1f); }), "stopped\t1\ttrue\n");
	EXPECT_EQ(context.RunCaptured("print(group:isActive(), kept:isActive(), kept:isBusy())"), "false\ttrue\ttrue\n");
}

TEST(Action, AnActionStartedDuringAPassGetsItsZeroStepInAnExtraPass) {
	GraphTestContext context;
	context.Run(kActions);
	TestAction* a = Action("a");
	TestAction* b = Action("b");
	context.Run("a:start()");
	context.Step(0.1f);
	// The first visit hands over a step of 0, whatever the update's own step is.
	EXPECT_EQ(a->mSteps, (Steps { {0, 0.0f} }));

	a->mOnStep = [b](TestAction&, float) {
		if (!b->IsActive()) b->Start();
	};
	context.Step(0.1f);
	// a starts b during pass 0, yet b is not stepped in that pass: being new, it makes the update
	// run pass 1 and gets its zero step there.
	EXPECT_EQ(b->mSteps, (Steps { {1, 0.0f} }));
	EXPECT_EQ(KIVOActionMgr::Get()->GetTotalPasses(), 2u);
	// Between updates there is no current pass, so the manager must answer kNoPass and not the
	// last pass's number.
	EXPECT_EQ(KIVOActionMgr::Get()->GetCurrentPass(), KIVOActionMgr::kNoPass);
	context.Step(0.1f);
	EXPECT_EQ(b->mSteps, (Steps { {1, 0.0f}, {0, 0.1f} }));
	EXPECT_EQ(KIVOActionMgr::Get()->GetTotalPasses(), 1u);
	// Three updates gave a three steps: the extra pass stepped new actions only and did not
	// advance a twice.
	EXPECT_EQ(a->mSteps.size(), 3u);
}

TEST(Action, ANewParentGivesItsWholeSubtreeAZeroStep) {
	GraphTestContext context;
	context.Run(kActions);
	// c is started before a, so pass 0 has already stepped c by the time a's hook moves it.
	context.Run("c:start() a:start()");
	context.Step(0.1f);
	TestAction* c = Action("c");
	Action("a")->mOnStep = [](TestAction&, float) {
		TestAction* b = GlobalObject<TestAction>("b");
		// Lets the hook make its change once; with b active, the move has been done.
		if (b->IsActive()) return;
		b->Start();
		GlobalObject<TestAction>("c")->Attach(b);
	};
	context.Step(0.1f);
	// c ran in pass 0 under the root, then once more, new parent and all, in pass 1
	EXPECT_EQ(c->mSteps, (Steps { {0, 0.0f}, {0, 0.1f}, {1, 0.0f} }));
	EXPECT_EQ(Action("b")->mSteps, (Steps { {1, 0.0f} }));
}

TEST(Action, ThrottlesMultiplyDownTheTree) {
	GraphTestContext context;
	context.Run(kActions);
	context.Run("a:throttle(0.5):start() b:throttle(2):start(a) c:start()");
	// The first update only hands out zero steps, which no throttle can show; the second carries
	// real time.
	context.Step(0.1f);
	context.Step(0.1f);
	// b runs under a, so its step is 0.1 * 0.5 * 2 = 0.1.
	EXPECT_EQ(Action("b")->mSteps.back().second, 0.1f);
	context.Run("KIVOActionMgr.getRoot():throttle(0.5)");
	context.Step(0.1f);
	// The root's 0.5 now applies to everything below it: a gets 0.1 * 0.5 * 0.5 = 0.025, b twice
	// that, and c, which has no throttle of its own, 0.05.
	EXPECT_EQ(Action("a")->mSteps.back().second, 0.025f);
	EXPECT_EQ(Action("b")->mSteps.back().second, 0.05f);
	EXPECT_EQ(Action("c")->mSteps.back().second, 0.05f);
	// throttle without an argument goes back to 1, leaving a with the root's factor alone: 0.1 *
	// 0.5 = 0.05.
	context.Run("a:throttle()");
	context.Step(0.1f);
	EXPECT_EQ(Action("a")->mSteps.back().second, 0.05f);
}

TEST(Action, APausedActionFreezesItsSubtreeAndResumesWithoutRestarting) {
	GraphTestContext context;
	context.Run(kActions);
	context.Run("a:start() b:start(a)");
	context.Step(0.1f);
	context.Run("a:pause()");
	context.Step(0.1f);
	EXPECT_EQ(Action("a")->mSteps.size(), 1u);
	// b is not paused itself; it misses the update because the walk does not go below its paused
	// parent.
	EXPECT_EQ(Action("b")->mSteps.size(), 1u);
	context.Run("a:pause(false)");
	context.Step(0.1f);
	// The resumed subtree goes on with the full 0.1. The time spent paused is not made up, and no
	// second zero step marks the resume.
	EXPECT_EQ(Action("b")->mSteps, (Steps { {0, 0.0f}, {0, 0.1f} }));
	EXPECT_EQ(Action("a")->mStarted, 1);

	// a paused action that was never stepped loses its zero step
	context.Run("c:pause() c:attach(a)");
	// This update passes over c while it is paused and uses up its newness, so the one after the
	// resume gives it a plain 0.1 in pass 0.
	context.Step(0.1f);
	context.Run("c:pause(false)");
	context.Step(0.1f);
	EXPECT_EQ(Action("c")->mSteps, (Steps { {0, 0.1f} }));
	EXPECT_EQ(Action("c")->mStarted, 0);
	// start clears the pause only after attaching
	context.Run("c:stop() c:pause() c:start()");
	// OnStarted has not run here although c is active: c was still paused at the moment it was
	// attached.
	EXPECT_EQ(Action("c")->mStarted, 0);
	EXPECT_FALSE(Action("c")->IsPaused());
}

TEST(Action, AttachingToTheCurrentParentKeepsThePlace) {
	GraphTestContext context;
	context.Run(kActions);
	context.Run("a:start() b:start() a:start() b:attach(KIVOActionMgr.getRoot())");
	context.Step(0.1f);
	// The first update journals its zero steps too; clearing leaves the visiting order of a single
	// update.
	SimJournal().clear();
	context.Step(0.1f);
	EXPECT_EQ(SimJournal(), (Journal { "a", "b" }));
}

TEST(Action, BlockersFreeTheirWaiters) {
	GraphTestContext context;
	context.Run(kActions);
	context.Run("a:start() b:start() c:start()");
	context.Step(0.1f);
	TestAction* a = Action("a");
	TestAction* b = Action("b");
	TestAction* c = Action("c");

	// a waits on b; b stops after a's visit in pass 0: a resumes with the next update, no zero step
	a->BlockOn(b);
	// b takes its step as usual while a, waiting on it, is passed over.
	context.Step(0.1f);
	EXPECT_EQ(a->mSteps.size(), 1u);
	b->mOnStep = [](TestAction& self, float) { self.Stop(); };
	context.Step(0.1f);
	EXPECT_FALSE(a->HasBlocker());
	// a comes before b under the root, so the walk had already gone past it when b stopped. Being
	// freed does not make a new, hence no extra pass visits it.
	EXPECT_EQ(a->mSteps.size(), 1u);
	context.Step(0.1f);
	// The freed action picks up with the ordinary step, as if it had merely missed two updates.
	EXPECT_EQ(a->mSteps.back(), std::make_pair(0u, 0.1f));

	// moving the blocker frees its waiters the same way
	b->mOnStep = nullptr;
	context.Run("b:start()");
	context.Step(0.1f);
	a->BlockOn(b);
	context.Run("b:attach(c)");
	EXPECT_FALSE(a->HasBlocker());
	context.Step(0.1f);
	EXPECT_EQ(a->mSteps.back(), std::make_pair(0u, 0.1f));

	// leaving a blocker itself makes the waiter new again
	a->BlockOn(c);
	a->BlockOn(nullptr);
	// A new action gives up the time of its next update: a gets 0 there, where a waiter freed by
	// its blocker got 0.1.
	EXPECT_TRUE(a->IsNew());
	context.Step(0.1f);
	EXPECT_EQ(a->mSteps.back(), std::make_pair(0u, 0.0f));
}

TEST(Action, SlowStepsAreReportedWhileProfiling) {
	GraphTestContext context;
	context.Run(kActions);
	context.Run("a:throttle(0.5):start() b:start()");
	// Gets the zero steps out of the way, so that the reported step below is a real one.
	context.Step(0.1f);
	double now = 100.0;
	// With the test clock set, time moves only when the hooks move it, which makes the measured
	// durations exact.
	QXSystemClock::SetTestTime(now);
	// a spends 6 ms and b 4 ms of test time in their steps, one on each side of the limit for a
	// report.
	Action("a")->mOnStep = [&now](TestAction&, float) { QXSystemClock::SetTestTime(now += 0.006); };
	Action("b")->mOnStep = [&now](TestAction&, float) { QXSystemClock::SetTestTime(now += 0.004); };

	// a is just as slow here, but nothing is timed or printed until profiling is enabled.
	EXPECT_EQ(CapturedOutput([&] { context.Step(0.1f); }), "");
	context.Run("KIVOActionMgr.setProfilingEnabled(true)");
	const std::string output = MaskAddresses(CapturedOutput([&] { context.Step(0.1f); }));
	// The step shown is the throttled one, 100 ms * 0.5 = 50 ms. Neither b, at 4 ms, nor the root,
	// whose children took 10 ms together, gets a line.
	EXPECT_EQ(output, "KIVOAction::Update(0x?: TestAction [TestAction]) step 50.00 ms took 6.00 ms\n");
	// The report is logged below warning level, so this log level silences it even with profiling
	// on.
	context.Run("KIVOLogMgr.setLogLevel(KIVOLogMgr.LOG_WARNING)");
	EXPECT_EQ(CapturedOutput([&] { context.Step(0.1f); }), "");
	// The test time is global to the process and would otherwise stay frozen for the tests that
	// follow.
	QXSystemClock::ClearTestTime();
}

TEST(Action, TheRootIsMadeOnDemandAndCanBeEmptied) {
	GraphTestContext context;
	context.Run(kActions);
	// The C++ GetRoot only reports the root, while the script's getRoot makes one when there is
	// none; the later start then uses that same root.
	EXPECT_EQ(KIVOActionMgr::Get()->GetRoot(), nullptr);
	context.Step(0.1f);
	EXPECT_EQ(context.RunCaptured(
				  "local root = KIVOActionMgr.getRoot()\n"
				  "a:start()\n"
				  "print(KIVOActionMgr.getRoot() == root, root:getClassName())\n"
				  "KIVOActionMgr.setRoot(nil)\n"
				  "print(a:isActive())\n"),
		"true\tKIVOAction\ntrue\n");
	context.Step(0.1f);
	// a still counts as active, since it kept its parent, but that parent is no longer the root
	// and no update reaches it.
	EXPECT_TRUE(Action("a")->mSteps.empty());
	// An update does not make a root either; it takes a script's getRoot or a start.
	EXPECT_EQ(KIVOActionMgr::Get()->GetRoot(), nullptr);

	// a new root from start; setRoot with a group of the script's
	context.Run("b:start() group = KIVOAction.new() group:setAutoStop(false) c:start(group) KIVOActionMgr.setRoot(group)");
	context.Step(0.1f);
	// b's start made a fresh root, which setRoot(group) then replaced before any update, so only
	// c, under group, is visited.
	EXPECT_TRUE(Action("b")->mSteps.empty());
	EXPECT_EQ(Action("c")->mSteps.size(), 1u);
}

TEST(Action, AnActionIsNeverAttachedUnderItselfOrItsDescendants) {
	GraphTestContext context;
	context.Run(kActions);
	const std::string output = context.RunCaptured(
		"a:start() b:start(a) c:start(b)\n"
		"a:addChild(a) c:addChild(a) a:attach(c) b:start(b)\n"
		"print(a:isActive(), b:isActive(), c:isActive())\n");
	EXPECT_NE(output.find("refused to attach TestAction"), std::string::npos) << output;
	EXPECT_NE(output.find("true\ttrue\ttrue\n"), std::string::npos) << output;
	// A refused attachment leaves the old parent in place: a still hangs from the root and c from
	// b.
	EXPECT_EQ(Action("a")->GetParent(), KIVOActionMgr::Get()->GetRoot());
	EXPECT_EQ(Action("c")->GetParent(), Action("b"));
	context.Step(0.1f);
	// One step for the innermost action shows that the chain from the root through a and b is
	// whole and is walked once.
	EXPECT_EQ(Action("c")->mSteps.size(), 1u);
}

// The step of one child may stop, move or re-add the sibling after it; the
// parent's visit still reaches every other child once.
TEST(Action, AStepThatRemovesTheNextSiblingDisturbsNoOtherVisit) {
	struct Case {
		const char* name;
		const char* change; // run from a's step
		Journal journal;
	};
	// The root's children are a, b, c, and the change runs before the walk moves on from a. In the
	// first two rows b leaves the running tree, as group is never started, and so goes missing; in
	// the last two it is visited at its new place after c.
	const Case cases[] = {
		{"stopped", "b:stop()", {"a", "c"}},
		{"moved under another parent", "b:attach(group)", {"a", "c"}},
		{"moved to the end", "b:detach() b:start()", {"a", "c", "b"}},
		{"moved under the next sibling", "c:addChild(b)", {"a", "c", "b"}},
	};
	for (const Case& c : cases) {
		GraphTestContext context;
		context.Run(kActions);
		context.Run("group = KIVOAction.new() a:start() b:start() c:start()");
		context.Step(0.1f);
		const std::string change = c.change;
		Action("a")->mOnStep = [&context, change](TestAction& self, float) {
			context.Run(change);
			self.mOnStep = nullptr;
		};
		// Drops the zero steps of the first update, leaving only the update in which the change is
		// made.
		SimJournal().clear();
		context.Step(0.1f);
		EXPECT_EQ(SimJournal(), c.journal) << c.name;
	}
}

// A step that stops an action and lets its userdata be collected: the
// action lives on until its visit (its own step, and its children's) is
// over, and goes then.
TEST(Action, AnActionCollectedDuringItsVisitGoesWhenTheVisitEnds) {
	struct Case {
		const char* victim;
		const char* change; // run from b's step
	};
	// The first victim stops itself in its own step; the second is the parent whose children are
	// being walked at that moment.
	const Case cases[] = {
		{"b", "b:stop() b = nil collectgarbage('collect')"},
		{"a", "a:stop() a = nil collectgarbage('collect')"},
	};
	for (const Case& c : cases) {
		GraphTestContext context;
		context.Run(kActions);
		context.Run("a:start() b:start(a) c:start(a)");
		context.Step(0.1f);
		// Fetched before the update, because the change sets the victim's global to nil.
		KIVOCanary* const canary = Action(c.victim)->EnsureCanary();
		// The test holds the canary itself, since it is read again after the action has gone.
		canary->AddRef(false);
		bool keptThroughTheStep = false;
		const std::string change = c.change;
		Action("b")->mOnStep = [&context, &keptThroughTheStep, canary, change](TestAction& self, float) {
			context.Run(change);
			// Read straight after the full collection: the script has let go by now, so only the
			// running visit can be keeping the action.
			keptThroughTheStep = canary->Object() != nullptr;
			self.mOnStep = nullptr;
		};
		SimJournal().clear();
		context.Step(0.1f);
		EXPECT_TRUE(keptThroughTheStep) << c.victim;
		// No later update or collection is needed; the action is gone by the time this one
		// returns.
		EXPECT_EQ(canary->Object(), nullptr) << c.victim;
		// c is stepped even when its parent a was stopped and collected during b's step, because
		// a's visit finishes its children first.
		EXPECT_EQ(SimJournal(), (Journal { "a", "b", "c" })) << c.victim;
		canary->DropRef(false);
	}
}

TEST(Action, ARootReplacedDuringTheUpdateLivesUntilItEnds) {
	GraphTestContext context;
	context.Run(kActions);
	context.Run("a:start()");
	context.Step(0.1f);
	Action("a")->mOnStep = [&context](TestAction& self, float) {
		// the old root's last holder lets go and its userdata is collected;
		// b's start asks for one more pass over the old root
		context.Run("b:start(a) KIVOActionMgr.setRoot(nil) collectgarbage('collect')");
		self.mOnStep = nullptr;
	};
	context.Step(0.1f);
	// Pass 1 still walked the old root, so an update keeps the tree it began with for all its
	// passes instead of fetching the root anew.
	EXPECT_EQ(Action("b")->mSteps, (Steps { {1, 0.0f} }));
	EXPECT_EQ(KIVOActionMgr::Get()->GetRoot(), nullptr);
}

TEST(Action, ScriptMistakesAreLoggedAndChangeNothing) {
	GraphTestContext context;
	context.Run(kActions);
	const std::string output = context.RunCaptured(
		"local node = KIVOScriptNode.new()\n"
		"a:start()\n"
		"a:addChild(5) a:addChild(node) a.pause('x') a:attach(a, 1)\n"
		"print('results', select('#', a.isActive(node)), select('#', a.stop()))\n"
		"b:start(node)\n"
		"print(b:isActive())\n");
	EXPECT_NE(output.find("Param type mismatch"), std::string::npos) << output;
	EXPECT_NE(output.find("Bad cast at position 2: unexpected 'KIVOScriptNode'"), std::string::npos) << output;
	// A method called on the wrong object or on none returns no values at all, not nil or false,
	// so select counts 0 for both.
	EXPECT_NE(output.find("results\t0\t0\n"), std::string::npos) << output;
	// b fell back to the root; a took no child and kept its parent
	EXPECT_EQ(Action("b")->GetParent(), KIVOActionMgr::Get()->GetRoot());
	EXPECT_EQ(Action("a")->ChildCount(), 0u);
	EXPECT_EQ(Action("a")->GetParent(), KIVOActionMgr::Get()->GetRoot());
	// The last five characters are the final print, which says that b is active.
	EXPECT_EQ(output.substr(output.size() - 5), "true\n") << output;

	// a node where an action is expected empties the root
	const std::string rootOutput = context.RunCaptured("KIVOActionMgr.setRoot(KIVOScriptNode.new())");
	EXPECT_NE(rootOutput.find("Bad cast at position 1: unexpected 'KIVOScriptNode'"), std::string::npos) << rootOutput;
	EXPECT_EQ(KIVOActionMgr::Get()->GetRoot(), nullptr);
}

TEST(Action, StopListenersAreNotRunOnceTheContextIsTornDown) {
	GraphTestContext context;
	context.Run(kActions);
	// The context is destroyed inside the capture, so a listener run by the teardown would show up
	// in output. No update ever runs, hence b is still active at that point.
	const std::string output = CapturedOutput([&] {
		context.Run(
			"a:setAutoStop(false) a:start() b:start(a)\n"
			"b:setListener(KIVOAction.EVENT_STOP, function() print('stopped') KIVOAction.new() end)\n");
		context.Destroy();
	});
	EXPECT_EQ(output, "");
}

// 150,000 nested groups: one update visits them all and, the innermost
// ending, stops them all from the inside out; a second tree, 50,000 deep,
// stays started and goes with the context. All on a 1 MB stack.
TEST(Action, DeepTreesAreSteppedStoppedAndFreedOnASmallStack) {
	// Lives outside the thread's work, so it can be checked after the thread has been joined and
	// its context is gone.
	std::string output;
	ASSERT_TRUE(RunOnSmallStack([&] {
		GraphTestContext context;
		const char* const kNest =
			"function nest(depth)\n"
			"  local top = KIVOAction.new() top:start()\n"
			"  local parent = top\n"
			"  for i = 2, depth do local group = KIVOAction.new() group:start(parent) parent = group end\n"
			"  return top, parent\n"
			"end\n";
		context.Run(kNest);
		// Only the top of the first tree is kept in a global. In the second, the innermost group
		// has auto-stop off and never ends, which keeps every group above it running.
		context.Run("ending = nest(150000)\n"
					"ending:setListener(KIVOAction.EVENT_STOP, function() print('ended') end)\n"
					"local kept, leaf = nest(50000) leaf:setAutoStop(false) keptTop = kept\n");
		output = CapturedOutput([&] {
			context.Step(0.1);
			context.Step(0.1);
			context.Run("print(ending:isActive(), keptTop:isActive())");
		});
		// Called inside the work, so that freeing the remaining tree also happens on the small
		// stack.
		context.Destroy();
	}));
	EXPECT_EQ(output, "ended\nfalse\ttrue\n");
}

// A zero-length action restarted from its own stop listener asks for one
// more pass every pass: an update stops after a bounded number of passes,
// says so once, and the action carries on in the next update.
TEST(ActionMgr, AnUpdateStopsAtThePassLimitAndCarriesTheRestToTheNext) {
	GraphTestContext context;
	context.Run(
		"stops = 0\n"
		"group = KIVOAction.new()\n"
		"group:setListener(KIVOAction.EVENT_STOP, function() stops = stops + 1 group:start() end)\n"
		"group:start()\n");
	const std::string first = CapturedOutput([&] { context.Step(0.1); });
	EXPECT_NE(first.find("reached 1000 passes"), std::string::npos) << first;
	// Each pass stops the group once and the listener starts it again, so 1000 passes make 1000
	// stops and leave it active.
	EXPECT_EQ(context.RunCaptured("print(stops, group:isActive())"), "1000\ttrue\n");
	// The second update runs into the limit as well, as the count of 2000 shows, but the message
	// is not repeated.
	EXPECT_EQ(CapturedOutput([&] { context.Step(0.1); }), "");
	EXPECT_EQ(context.RunCaptured("print(stops)"), "2000\n");
}

TEST(ActionMgr, RestartsFromStopListenersRunWithinTheSameUpdate) {
	GraphTestContext context;
	context.Run(
		"stops = 0\n"
		"group = KIVOAction.new()\n"
		"group:setListener(KIVOAction.EVENT_STOP, function() stops = stops + 1 if stops < 50 then group:start() end end)\n"
		"group:start()\n");
	EXPECT_EQ(CapturedOutput([&] { context.Step(0.1); }), "");
	EXPECT_EQ(context.RunCaptured("print(stops, group:isActive())"), "50\tfalse\n");
	// Stops 1 to 49 each start the group again and ask for another pass; the 50th does not, so the
	// update ends after 50 passes, far below the limit.
	EXPECT_EQ(KIVOActionMgr::Get()->GetTotalPasses(), 50u);
}

TEST(ActionClasses, RegistrationGroupsGiveOneClassObjectPerContext) {
	GraphTestContext context;
	KIVOGlobals* first = KIVOGlobalsRegistry::Current();
	KIVOLuaFactoryClass<KIVOAction>* actionClass = KIVOLuaFactoryClass<KIVOAction>::Get();
	EXPECT_EQ(KIVOLuaFactoryClass<KIVOAction>::Get(), actionClass);
	// Extra arguments to new are ignored, and each call makes an object of its own.
	EXPECT_EQ(context.RunCaptured(
				  "local x, y = KIVOAction.new(), KIVOAction.new(1, 'two', {})\n"
				  "print(x ~= y, type(y), KIVOAction.getClassName(), KIVOActionMgr.getClassName(), KIVOAction.EVENT_STOP)\n"),
		"true\tuserdata\tKIVOAction\tKIVOActionMgr\t1\n");

	KIVOGlobals* second = KIVOGlobalsRegistry::Make();
	AKUCoreSetupContext();
	GraphTestContext::SetupSim();
	// The first context is still alive here, so a different address means a separate class object
	// and not a reused one.
	EXPECT_NE(KIVOLuaFactoryClass<KIVOAction>::Get(), actionClass);
	EXPECT_NE(KIVOLuaSingletonClass<KIVOActionMgr>::Get(), nullptr);
	KIVOGlobalsRegistry::Destroy(second);
	// Get goes by the current context, so the first has to be selected again before its class
	// object can be found.
	KIVOGlobalsRegistry::Select(first);
	EXPECT_EQ(KIVOLuaFactoryClass<KIVOAction>::Get(), actionClass);
}
