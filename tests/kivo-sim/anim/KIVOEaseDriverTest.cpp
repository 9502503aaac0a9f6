#include "../SimTestFixtures.h"

#include "kivo-sim/anim/KIVOEaseDriver.h"
#include "qx-util/maths/QXEase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// `node` (a TestAttrNode named "n") and `V`, its float attribute, in the
// scripts' globals; `stops` counts the EVENT_STOP of the drivers `watch`ed.
const char* const kDriverScript =
	"node = TestAttrNode.new() node:setName('n')\n"
	"V = TestAttrNode.ATTR_VALUE\n"
	"stops = 0\n"
	"function watch(driver)\n"
	"  driver:setListener(KIVOAction.EVENT_STOP, function() stops = stops + 1 end)\n"
	"  return driver\n"
	"end\n";

class EaseDriverTest : public ::testing::Test {
protected:
	EaseDriverTest() {
		KIVOTimer::RegisterLuaType();
		KIVOEaseDriver::RegisterLuaType();
		mContext.Run(kDriverScript);
	}

	float Value() { return GlobalObject<TestAttrNode>("node")->mValue; }

	// The change of the node's value in each step.
	std::vector<float> StepChanges(const std::vector<float>& steps) {
		std::vector<float> changes;
		for (float step : steps) {
			const float before = Value();
			mContext.Step(step);
			changes.push_back(Value() - before);
		}
		return changes;
	}

	std::string Eval(const std::string& expression) { return mContext.RunCaptured("print(" + expression + ")"); }

	GraphTestContext mContext;
};

std::string Number(uint32_t value) {
	return std::to_string(value);
}

} // namespace

// moveAttr(V, 10, 1, ease) after its first (zero) update. SMOOTH by hand:
// Blend(0, 10, t) at 0.25, 0.5, 0.75 is 0.3125, 5, 9.6875, and the last step
// reaches the cycle term 10 with t back at 0. In the other modes the timer
// keeps going: CONTINUE adds the change once per cycle, LOOP takes it back
// at each wrap, PING_PONG moves there and back.
TEST_F(EaseDriverTest, MoveAddsTheEasedShareOfEachStep) {
	struct Case {
		uint32_t ease;
		const char* mode;
		std::vector<float> steps;
		std::vector<float> changes;
	};
	const std::vector<float> quarters { 0.25f, 0.25f, 0.25f, 0.25f };
	const std::vector<float> halves { 0.5f, 0.5f, 0.5f, 0.5f };
	const Case cases[] = {
		{QXEase::SMOOTH, "NORMAL", quarters, {0.3125f, 4.6875f, 4.6875f, 0.3125f}},
		{QXEase::LINEAR, "NORMAL", quarters, {2.5f, 2.5f, 2.5f, 2.5f}},
		{QXEase::FLAT, "NORMAL", quarters, {0.0f, 0.0f, 0.0f, 10.0f}},
		// no shape: only the cycle term moves it, at the end
		{11, "NORMAL", quarters, {0.0f, 0.0f, 0.0f, 10.0f}},
		// an overshooting last step is cut at the end
		{QXEase::LINEAR, "NORMAL", {0.75f, 0.75f}, {7.5f, 2.5f}},
		{QXEase::LINEAR, "CONTINUE", halves, {5.0f, 5.0f, 5.0f, 5.0f}},
		{QXEase::LINEAR, "LOOP", halves, {5.0f, -5.0f, 5.0f, -5.0f}},
		{QXEase::LINEAR, "PING_PONG", halves, {5.0f, 5.0f, -5.0f, -5.0f}},
	};
	for (const Case& c : cases) {
		mContext.Run("node:setAttr(V, 0)\n"
					 "driver = node:moveAttr(V, 10, 1, " + Number(c.ease) + ")\n"
					 "driver:setMode(KIVOTimer." + c.mode + ")\n");
		mContext.Step(0.0f);
		const std::vector<float> changes = StepChanges(c.steps);
		ASSERT_EQ(changes.size(), c.changes.size());
		for (size_t i = 0; i < changes.size(); ++i) {
			EXPECT_FLOAT_EQ(changes[i], c.changes[i]) << "ease " << c.ease << " " << c.mode << " step " << i;
		}
		// NORMAL stops by itself at the end; the other modes run on
		EXPECT_EQ(Eval("driver:isActive()"), std::string(c.mode) == "NORMAL" ? "false\n" : "true\n") << c.mode;
		mContext.Run("driver:stop()");
	}
}

// A span that starts later eases over its own length as one from 0 does.
TEST_F(EaseDriverTest, ASpanStartingLaterEasesOverItsLength) {
	const struct {
		const char* mode;
		std::vector<float> changes;
	} cases[] = {
		{"NORMAL", {2.5f, 2.5f, 2.5f, 2.5f}},
		{"CONTINUE", {2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f}},
		{"PING_PONG", {2.5f, 2.5f, 2.5f, 2.5f, -2.5f, -2.5f}},
	};
	for (const auto& c : cases) {
		mContext.Run("node:setAttr(V, 0)\n"
					 "driver = KIVOEaseDriver.new() driver:reserveLinks(1)\n"
					 "driver:setLink(1, node, V, 10, " + Number(QXEase::LINEAR) + ") driver:setSpan(2, 4)\n"
					 "driver:setMode(KIVOTimer." + std::string(c.mode) + ") driver:start()\n");
		mContext.Step(0.0f);
		EXPECT_EQ(StepChanges(std::vector<float>(c.changes.size(), 0.5f)), c.changes) << c.mode;
		mContext.Run("driver:stop()");
	}
}

// Drivers add changes, so a second driver, and a value a script sets in
// between, all count. The second driver's first real step is the update
// after the one that gives it its zero step.
TEST_F(EaseDriverTest, StackedDriversAndScriptChangesAddUp) {
	mContext.Run("first = watch(node:moveAttr(V, 10, 1, 3))");
	mContext.Step(0.0f);
	mContext.Step(0.5f);
	EXPECT_FLOAT_EQ(Value(), 5.0f);
	mContext.Run("node:setAttr(V, 100)\n"
				 "second = watch(node:moveAttr(V, -4, 1, 3))\n");
	EXPECT_EQ(StepChanges({ 0.25f, 0.25f, 0.75f }), (std::vector<float> { 2.5f, 2.5f - 1.0f, -3.0f }));
	EXPECT_FLOAT_EQ(Value(), 101.0f);
	EXPECT_EQ(Eval("first:isActive(), second:isActive(), stops"), "false\tfalse\t2\n");
}

// seekAttr reads the attribute when it is called: the change is fixed then.
TEST_F(EaseDriverTest, SeekMovesByTheDistanceAtTheCall) {
	mContext.Run("node:setAttr(V, 3)\n"
				 "driver = node:seekAttr(V, 8, 1, 3)\n"
				 "node:setAttr(V, 0)\n");
	mContext.Step(0.0f);
	EXPECT_EQ(StepChanges({ 0.5f, 0.5f }), (std::vector<float> { 2.5f, 2.5f }));
	// a goal already reached still starts a driver, which moves nothing
	mContext.Run("node:setAttr(V, 4) same = watch(node:seekAttr(V, 4, 1))");
	mContext.Step(0.0f);
	EXPECT_EQ(StepChanges({ 0.5f, 0.5f }), (std::vector<float> { 0.0f, 0.0f }));
	EXPECT_EQ(Eval("stops"), "1\n");
}

// A length of 0 ends the driver at its first update without a change; a
// driver with no links runs its length all the same. A span of no length in
// a mode the done test does not end stops at the first real step: its eased
// fraction would be 0/0, and the attribute must not become NaN.
TEST_F(EaseDriverTest, ZeroLengthAndEmptyDrivers) {
	mContext.Run("zero = watch(node:moveAttr(V, 10, 0))\n"
				 "empty = watch(KIVOEaseDriver.new()) empty:setSpan(1) empty:start()\n"
				 "looping = watch(KIVOEaseDriver.new()) looping:reserveLinks(1)\n"
				 "looping:setLink(1, node, V, 10) looping:setSpan(0) looping:setMode(KIVOTimer.LOOP)\n"
				 "looping:start()\n");
	mContext.Step(0.0f);
	EXPECT_EQ(Eval("zero:isActive(), empty:isActive(), looping:isActive(), stops"), "false\ttrue\ttrue\t1\n");
	EXPECT_EQ(StepChanges({ 0.5f, 0.5f }), (std::vector<float> { 0.0f, 0.0f }));
	EXPECT_EQ(Eval("empty:isActive(), looping:isActive(), stops"), "false\tfalse\t3\n");
	EXPECT_FALSE(std::isnan(Value()));
}

// A source link brings its destination from its value at link time to the
// source's latest value, while the driver runs forwards only.
TEST_F(EaseDriverTest, SourceLinkFollowsItsSource) {
	mContext.Run("source = TestAttrNode.new() source:setAttr(V, 10)\n"
				 "driver = KIVOEaseDriver.new() driver:reserveLinks(1)\n"
				 "driver:setLink(1, node, V, source, V, 3)\n"
				 "driver:start()\n");
	mContext.Step(0.0f);
	EXPECT_EQ(StepChanges({ 0.5f }), (std::vector<float> { 5.0f }));
	// the end lands on the source's new value
	mContext.Run("source:setAttr(V, 20)");
	EXPECT_EQ(StepChanges({ 0.5f }), (std::vector<float> { 15.0f }));

	// running backwards it leaves the destination alone
	mContext.Run("driver:setMode(KIVOTimer.REVERSE) driver:start()");
	mContext.Step(0.0f);
	EXPECT_EQ(StepChanges({ 0.5f, 0.5f }), (std::vector<float> { 0.0f, 0.0f }));
}

TEST_F(EaseDriverTest, ParsersLinkOnlyWhatChanges) {
	mContext.Run("other = TestDerivedNode.new() parsed = KIVOEaseDriver.new()");
	TestDerivedNode* node = GlobalObject<TestDerivedNode>("other");
	KIVOEaseDriver& driver = *GlobalObject<KIVOEaseDriver>("parsed");
	const uint32_t value = TestAttrNode::TestAttrNodeAttr::Pack(TestAttrNode::ATTR_VALUE);
	const uint32_t extra = KIVONode::PackAttrID<TestDerivedNode>(TestDerivedNode::ATTR_EXTRA);
	const uint32_t vec = TestAttrNode::TestAttrNodeAttr::Pack(TestAttrNode::ATTR_VEC);
	KIVOLuaState& state = mContext.State();
	const int top = state.TopIndex();

	// a number, a string (the default then) and nothing (the default, 0)
	state.Push(3.0f);
	state.Push("x");
	const KIVOEaseMoveArg threeMoves[] = {{value, 0.0f}, {extra, 5.0f}, {vec, 0.0f}};
	EXPECT_EQ(driver.ParseMoveArgs(state, top + 1, *node, QXEase::LINEAR, threeMoves, 3), 2u);
	ASSERT_EQ(driver.LinkCount(), 2u);
	EXPECT_EQ(driver.GetLink(0).mDestAttrID, value);
	EXPECT_EQ(driver.GetLink(0).mV1, 3.0f);
	EXPECT_EQ(driver.GetLink(1).mDestAttrID, extra);
	EXPECT_EQ(driver.GetLink(1).mV1, 5.0f);
	EXPECT_EQ(driver.GetLink(1).mMode, static_cast<uint32_t>(QXEase::LINEAR));

	// no change at all: the links stay as they were
	const KIVOEaseMoveArg oneMove[] = {{value, 0.0f}};
	EXPECT_EQ(driver.ParseMoveArgs(state, top + 3, *node, QXEase::LINEAR, oneMove, 1), 0u);
	EXPECT_EQ(driver.LinkCount(), 2u);

	// goals: 3 is where value is, extra's default goal is where it is
	const KIVOEaseSeekArg reached[] = {{value, 3.0f, 0.0f}, {extra, 5.0f, 5.0f}};
	EXPECT_EQ(driver.ParseSeekArgs(state, top + 1, *node, QXEase::SMOOTH, reached, 2), 0u);
	const KIVOEaseSeekArg notReached[] = {{value, 1.0f, 0.0f}, {extra, 5.0f, 9.0f}};
	EXPECT_EQ(driver.ParseSeekArgs(state, top + 1, *node, QXEase::SMOOTH, notReached, 2), 2u);
	EXPECT_EQ(driver.GetLink(0).mV1, 2.0f);
	EXPECT_EQ(driver.GetLink(1).mV1, 4.0f);
	state.RestoreTop(top);
}

// Misuse logs and changes nothing: each refused call below would otherwise
// replace or add to the one good link, which moves the node by 10.
TEST_F(EaseDriverTest, MisusedMethodsChangeNothing) {
	const std::string output = mContext.RunCaptured(
		"driver = KIVOEaseDriver.new() driver:reserveLinks(2)\n"
		"driver:setLink(1, node, V, 10, 3)\n"
		"local results = {\n"
		"  select('#', node:moveAttr(V + 1000, 5, 1)),\n"
		"  select('#', node:seekAttr(V + 1000, 5, 1)),\n"
		"  select('#', node:moveAttr('V', 5, 1)),\n"
		"  select('#', node.moveAttr(KIVOAction.new(), V, 5, 1)),\n"
		"  select('#', node.seekAttr(driver, V, 5, 1)),\n"
		"  select('#', node:moveAttr(V)),\n"
		"}\n"
		"driver:setLink(0, node, V, 5)\n"
		"driver:setLink(3, node, V, 5)\n"
		"driver:setLink(-1, node, V, 5)\n"
		"driver:setLink(1, KIVOAction.new(), V, 5)\n"
		"driver:setLink(1, node, V, KIVOAction.new(), V)\n"
		"driver:setLink(1, 'node', V, 5)\n"
		"driver.setLink(node, 1, node, V, 5)\n"
		"driver.reserveLinks(node, 0)\n"
		"driver:reserveLinks('none')\n"
		"driver:reserveLinks(2^32 - 1)\n"
		// an attribute the node does not have is simply not moved
		"driver:setLink(2, node, V + 1000, 5)\n"
		"driver:start()\n"
		"print(table.concat(results, ' '))\n");
	EXPECT_NE(output.find("No such attribute"), std::string::npos) << output;
	EXPECT_NE(output.find("0 0 0 0 0 0\n"), std::string::npos) << output;
	mContext.Step(0.0f);
	mContext.Step(1.0f);
	EXPECT_FLOAT_EQ(Value(), 10.0f);
	EXPECT_EQ(Eval("driver:isActive()"), "false\n");
}

// A driver holds the nodes it moves: a node the scripts let go keeps moving,
// and a collect handler called by hand does not free it. Once the driver
// lets go (reserveLinks, or being collected itself) the node can go.
TEST_F(EaseDriverTest, DriverKeepsItsNodesUntilItLetsGo) {
	mContext.Run("held = setmetatable({}, { __mode = 'v' })\n"
				 "held.node = node\n"
				 "driver = node:moveAttr(V, 10, 1, 3)\n"
				 "getmetatable(node).__gc(node)\n"
				 "node = nil\n"
				 "collectgarbage() collectgarbage()\n");
	SimJournal().clear();
	mContext.Step(0.0f);
	mContext.Step(1.0f);
	EXPECT_EQ(SimJournal(), (std::vector<std::string> { "n=10" }));
	EXPECT_EQ(Eval("held.node ~= nil"), "true\n");
	mContext.Run("driver = nil collectgarbage() collectgarbage() collectgarbage()");
	EXPECT_EQ(Eval("held.node"), "nil\n");

	mContext.Run("node = TestAttrNode.new() held.node = node\n"
				 "driver = KIVOEaseDriver.new() driver:reserveLinks(1) driver:setLink(1, node, V, 5)\n"
				 "node = nil collectgarbage() collectgarbage()\n");
	EXPECT_EQ(Eval("held.node ~= nil"), "true\n");
	mContext.Run("driver:reserveLinks(1) collectgarbage() collectgarbage()");
	EXPECT_EQ(Eval("held.node"), "nil\n");
}
