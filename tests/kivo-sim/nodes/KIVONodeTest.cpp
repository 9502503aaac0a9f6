#include "kivo-sim/SimTestFixtures.h"
#include "kivo-sim/SmallStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

// Runs a script with V = TestAttrNode.ATTR_VALUE and the nodes a, b, c (named
// after themselves) already made, then one pass; the journal of that pass.
const char* kNodes =
	"V = TestAttrNode.ATTR_VALUE\n"
	"RO = TestAttrNode.ATTR_READ_ONLY\n"
	"a, b, c = TestAttrNode.new(), TestAttrNode.new(), TestAttrNode.new()\n"
	"a:setName('a') b:setName('b') c:setName('c')\n";

Journal Pass(GraphTestContext& context) {
	SimJournal().clear();
	context.Step(0.0f);
	return SimJournal();
}

} // namespace

TEST(NodeGraph, ANodeScheduledTwiceUpdatesOnceAndAnEmptyPassDoesNothing) {
	GraphTestContext context;
	context.Run(kNodes);
	EXPECT_EQ(Pass(context), Journal {});
	context.Run("a:scheduleUpdate() a:scheduleUpdate()");
	EXPECT_EQ(Pass(context), Journal { "a=0" });
	EXPECT_EQ(Pass(context), Journal {});
	EXPECT_EQ(GlobalObject<TestAttrNode>("a")->GetState(), KIVONode::STATE_IDLE);
}

TEST(NodeGraph, AChainPullsItsSourcesFirstAndIdleSourcesOnlyOrderTheList) {
	GraphTestContext context;
	context.Run(kNodes);
	context.Run("b:setAttrLink(V, a, V) c:setAttrLink(V, b, V)");
	Pass(context);

	// c is listed first, its sources go ahead of it; the value crosses the chain in one pass
	context.Run("c:scheduleUpdate() a:setAttr(V, 5)");
	EXPECT_EQ(Pass(context), (Journal { "a=5", "b=5", "c=5" }));

	// sources that were not scheduled themselves are not updated
	context.Run("a.unused = true c:scheduleUpdate()");
	EXPECT_EQ(Pass(context), Journal { "c=5" });
}

TEST(NodeGraph, TwoNodesInACycleUpdateOnceAndTheFirstReadsTheOtherFromBefore) {
	GraphTestContext context;
	context.Run(kNodes);
	context.Run("a:setAttr(V, 1) b:setAttr(V, 2) a:setAttrLink(V, b, V) b:setAttrLink(V, a, V)");
	// a runs first, pulls b, and b, finding a updating, reads a's value from before the pass
	EXPECT_EQ(Pass(context), (Journal { "b=1", "a=1" }));
	context.Run("a:scheduleUpdate()");
	EXPECT_EQ(Pass(context).size(), 2u);
}

TEST(NodeGraph, AttributeLinksAreReplacedRefusedAndRemoved) {
	GraphTestContext context;
	context.Run(kNodes);
	const std::string output = context.RunCaptured(
		"c:setAttrLink(V, a, V) c:setAttrLink(V, b, V)\n"
		"local source, id = c:getAttrLink(V)\n"
		"print(source == b, id == V + 0xC0000000)\n"
		"c:setAttrLink(RO, b, RO)\n"
		"print(select(2, c:getAttrLink(RO)) == RO + 0x40000000)\n"
		"c:setAttrLink(V, a, V + 3)\n"
		"print(c:getAttrLink(V) == b)\n"
		"print(select('#', a:getAttrLink(V)))\n");
	EXPECT_EQ(output.substr(0, 10), "true\ttrue\n");
	EXPECT_NE(output.find("No such attribute"), std::string::npos) << output; // message 17
	EXPECT_NE(output.find("true\n0\n"), std::string::npos) << output;

	Pass(context);
	// the replaced source no longer schedules c
	context.Run("a:setAttr(V, 3)");
	EXPECT_EQ(Pass(context), Journal { "a=3" });
	context.Run("b:setAttr(V, 4)");
	EXPECT_EQ(Pass(context), (Journal { "b=4", "c=4" }));

	// setAttr drops the link, so the value set stays
	context.Run("c:setAttr(V, 9) b:setAttr(V, 1)");
	// c stays listed behind b, its source through the read-only link, which moves nothing
	EXPECT_EQ(Pass(context), (Journal { "b=1", "c=9" }));
	EXPECT_EQ(context.RunCaptured("print(select('#', c:getAttrLink(V)))"), "0\n");

	// deleting a source removes its links; the dependent keeps its value and is not scheduled
	context.Run("c:setAttrLink(V, a, V)");
	EXPECT_EQ(Pass(context), Journal { "c=3" });
	context.Run("a = nil collectgarbage('collect')");
	EXPECT_EQ(Pass(context), Journal {});
	EXPECT_EQ(context.RunCaptured("print(select('#', c:getAttrLink(V)), c:getAttr(V))"), "0\t3\n");
}

TEST(NodeGraph, NodeLinksOrderAndScheduleButMoveNoValue) {
	GraphTestContext context;
	context.Run(kNodes);
	context.Run("b:setNodeLink(a) b:setNodeLink(a) b:setNodeLink(b) a:setAttr(V, 2)");
	KIVONode* a = GlobalObject<KIVONode>("a");
	KIVONode* b = GlobalObject<KIVONode>("b");
	ASSERT_NE(b->FindNodeLink(*a), nullptr);
	EXPECT_EQ(b->FindNodeLink(*b), nullptr);
	EXPECT_EQ(Pass(context), (Journal { "a=2", "b=0" }));
	context.Run("b:clearNodeLink(c) b:clearNodeLink(a) a:setAttr(V, 1)");
	EXPECT_EQ(b->FindNodeLink(*a), nullptr);
	EXPECT_EQ(Pass(context), Journal { "a=1" });
}

TEST(NodeGraph, SchedulingDuringThePass) {
	GraphTestContext context;
	context.Run(kNodes);
	// b, idle, is scheduled by a's listener and updated in the same pass; a,
	// scheduled again by b after its update, is not updated again
	context.Run(
		"a:setListener(TestAttrNode.EVENT_UPDATE, function(node) b:scheduleUpdate() end)\n"
		"b:setListener(TestAttrNode.EVENT_UPDATE, function(node) a:scheduleUpdate() end)\n"
		"a:scheduleUpdate()\n");
	EXPECT_EQ(Pass(context), (Journal { "a=0", "b=0" }));
	EXPECT_EQ(Pass(context), Journal {});

	// a value a listener sets on its own node is kept and reaches the dependents in the same pass
	context.Run(
		"a:setListener(TestAttrNode.EVENT_UPDATE, function(node) node:setAttr(V, 42) end)\n"
		"b:setListener(TestAttrNode.EVENT_UPDATE, nil)\n"
		"c:setAttrLink(V, a, V) a:scheduleUpdate()\n");
	EXPECT_EQ(Pass(context), (Journal { "a=42", "c=42" }));

	// a node linked to nothing that schedules itself while it updates is updated once
	context.Run(
		"d = TestAttrNode.new() d:setName('d')\n"
		"d:setListener(TestAttrNode.EVENT_UPDATE, function(node) node:scheduleUpdate() end)\n"
		"d:scheduleUpdate() d:scheduleUpdate()\n");
	EXPECT_EQ(Pass(context), (Journal { "d=0" }));
	EXPECT_EQ(Pass(context), Journal {});
}

TEST(NodeGraph, ForceUpdateBringsScheduledSourcesFirst) {
	GraphTestContext context;
	context.Run(kNodes);
	context.Run("b:setAttrLink(V, a, V)");
	Pass(context);
	SimJournal().clear();
	context.Run("a:setAttr(V, 6) b:forceUpdate()");
	EXPECT_EQ(SimJournal(), (Journal { "a=6", "b=6" }));
	EXPECT_EQ(GlobalObject<KIVONode>("b")->GetState(), KIVONode::STATE_ACTIVE);
	EXPECT_EQ(Pass(context), Journal {});
}

TEST(NodeGraph, SubclassAndBaseEachAnswerTheirOwnIds) {
	GraphTestContext context;
	const std::string output = context.RunCaptured(
		"local d = TestDerivedNode.new()\n"
		"d:setAttr(TestDerivedNode.ATTR_EXTRA, 2) d:setAttr(TestDerivedNode.ATTR_VALUE, 3)\n"
		"print(d:getAttr(TestDerivedNode.ATTR_EXTRA), d:getAttr(TestAttrNode.ATTR_VALUE), d:getAttr(TestAttrNode.ATTR_VEC))\n"
		"print(TestDerivedNode.ATTR_EXTRA ~= TestAttrNode.ATTR_VALUE, TestDerivedNode.ATTR_VALUE == TestAttrNode.ATTR_VALUE)\n"
		"d:setAttr(TestAttrNode.ATTR_READ_ONLY, 5)\n"
		"print(d:getAttr(TestAttrNode.ATTR_READ_ONLY), TestAttrNode.EVENT_UPDATE)\n");
	// a value that is not a float reads as 0; a read-only attribute ignores the set
	EXPECT_EQ(output, "2\t3\t0\ntrue\ttrue\n7\t0\n");
}

// Scripts run by a pass may collect the node being updated or delete the link
// being pulled; the walk must step past both.
TEST(NodeGraph, NodesAndLinksDeletedWhileAPassRuns) {
	struct Case {
		const char* name;
		const char* script; // makes a cycle in which the walk starts at x
		Journal journal;
	};
	const Case cases[] = {
		{"node being updated is collected",
			"x, y = TestAttrNode.new(), TestAttrNode.new() x:setName('x') y:setName('y')\n"
			"x:setAttrLink(V, y, V) y:setAttrLink(V, x, V)\n"
			"y:setListener(TestAttrNode.EVENT_UPDATE, function() collectgarbage('collect') end)\n"
			"x = nil\n",
			{"y=0", "x=0"}},
		{"link being pulled is cleared",
			"x, y = TestAttrNode.new(), TestAttrNode.new() x:setName('x') y:setName('y')\n"
			"y:setAttr(V, 3) x:setAttrLink(V, y, V) y:setAttrLink(V, x, V)\n"
			"y:setListener(TestAttrNode.EVENT_UPDATE, function() x:clearAttrLink(V) end)\n",
			{"y=0", "x=0"}},
		{"node ahead of the walk is collected",
			"x, y, z = TestAttrNode.new(), TestAttrNode.new(), TestAttrNode.new()\n"
			"x:setName('x') y:setName('y') z:setName('z')\n"
			"x:setListener(TestAttrNode.EVENT_UPDATE, function() collectgarbage('collect') end)\n"
			"x:scheduleUpdate() y:scheduleUpdate() z:scheduleUpdate() y = nil\n",
			{"x=0", "z=0"}},
	};
	for (const Case& c : cases) {
		GraphTestContext context;
		context.Run(kNodes);
		ASSERT_EQ(context.Run(c.script), 0) << c.name;
		EXPECT_EQ(Pass(context), c.journal) << c.name;
		EXPECT_EQ(Pass(context), Journal {}) << c.name;
	}
}

TEST(NodeGraph, ScriptMistakesAreLoggedAndChangeNothing) {
	GraphTestContext context;
	context.Run(kNodes);
	const std::string output = context.RunCaptured(
		"a:setAttr(V, 1)\n"
		"a:setAttr('one', 2)\n"
		"a.setAttr(KIVOAction.new(), V, 3)\n"
		"a:setAttr(V + 7, 4)\n"
		"print('results', select('#', a:getAttr(V + 7)))\n"
		"a:setAttrLink(V, KIVOAction.new(), V)\n"
		"a:setAttrLink(V, {}, V)\n"
		"a:setNodeLink(KIVOAction.new())\n"
		"a:clearNodeLink(42)\n"
		"a:clearAttrLink(0x3fffffff) a:clearAttrLink(-1) a:clearAttrLink(0/0)\n"
		"print(a:getAttr(V), select('#', a:getAttrLink(V)))\n");
	EXPECT_NE(output.find("Param type mismatch"), std::string::npos) << output;
	EXPECT_NE(output.find("Bad cast at position 1: unexpected 'KIVOAction'"), std::string::npos) << output;
	EXPECT_NE(output.find("Bad cast at position 3: unexpected 'KIVOAction'"), std::string::npos) << output;
	EXPECT_NE(output.find("No such attribute"), std::string::npos) << output;
	EXPECT_NE(output.find("results\t0\n"), std::string::npos) << output;
	EXPECT_EQ(output.substr(output.size() - 4), "1\t0\n") << output;
	EXPECT_EQ(GlobalObject<KIVONode>("a")->FindNodeLink(*GlobalObject<KIVONode>("a")), nullptr);
}

TEST(NodeGraph, NodesOutliveTheirManager) {
	GraphTestContext context;
	context.Run(kNodes);
	context.Run("b:setAttrLink(V, a, V) a:setAttr(V, 1)");
	// the context goes with nodes still listed; they are idled first, then collected
	context.Destroy();
	SUCCEED();
}

// Without a node manager nothing is listed; a forced update must not leave
// the node looking listed, or it would never be listed once a manager exists.
TEST(NodeGraph, AForcedUpdateWithoutAManagerLeavesTheNodeIdle) {
	KIVOTestContext context;
	TestAttrNode::RegisterLuaType();
	context.Run("a = TestAttrNode.new() a:setName('a') a:forceUpdate() a:setAttr(TestAttrNode.ATTR_VALUE, 2)");
	EXPECT_EQ(GlobalObject<KIVONode>("a")->GetState(), KIVONode::STATE_IDLE);
	KIVONodeMgr::Affirm();
	SimJournal().clear();
	context.Run("a:scheduleUpdate()");
	KIVONodeMgr::Get()->Update();
	EXPECT_EQ(SimJournal(), Journal { "a=2" });
}

// A chain of 200,000 nodes, each fed by the one before: scheduling its head
// reaches every dependent, forcing its tail pulls through every source, and
// scheduling its tail lists every source ahead of it, all on a 1 MB stack,
// and the chain is freed there too.
TEST(NodeGraph, DeepChainsAreScheduledPulledActivatedAndFreedOnASmallStack) {
	const int depth = 200000;
	Journal forced, tailOnly;
	std::string tailValue;
	ASSERT_TRUE(RunOnSmallStack([&] {
		GraphTestContext context;
		context.Run(kNodes);
		context.Run("chain = { a }\n"
					"for i = 2, " + std::to_string(depth) + " do\n"
					"  local node = TestAttrNode.new() node:setAttrLink(V, chain[i - 1], V) chain[i] = node\n"
					"end\n"
					"tail = chain[#chain] tail:setName('tail')\n");
		Pass(context);

		context.Run("a:setAttr(V, 5)");
		SimJournal().clear();
		tailValue = context.RunCaptured("tail:forceUpdate() print(tail:getAttr(V))");
		forced = SimJournal();
		Pass(context);

		context.Run("tail:scheduleUpdate()");
		tailOnly = Pass(context);

		context.Run("chain, tail, a = nil, nil, nil");
		CollectGarbage();
		context.Destroy();
	}));
	EXPECT_EQ(tailValue, "5\n");
	ASSERT_EQ(forced.size(), static_cast<size_t>(depth));
	EXPECT_EQ(forced.front(), "a=5");
	EXPECT_EQ(forced.back(), "tail=5");
	EXPECT_EQ(tailOnly, Journal { "tail=5" });
}

// Scheduling a source lists its dependents; a dependent's other sources that
// are idle go ahead of it as active nodes, whichever place in its pull list
// the link from the scheduled source has.
TEST(NodeGraph, SchedulingListsTheIdleSourcesOfEveryDependent) {
	struct Case {
		const char* name;
		const char* links; // a is scheduled; x is idle, y feeds x
		bool sourcesListed;
		Journal journal; // x scheduled once listed keeps its place; unlisted, it goes last
	};
	const Case cases[] = {
		{"only link from the scheduled node", "c:setAttrLink(V, a, V)", false, {"a=2", "c=2", "x=4"}},
		{"link from the scheduled node made first", "c:setAttrLink(V, a, V) c:setNodeLink(x)", true, {"a=2", "x=4", "c=2"}},
		{"link from the scheduled node made last", "c:setNodeLink(x) c:setAttrLink(V, a, V)", true, {"a=2", "x=4", "c=2"}},
	};
	for (const Case& c : cases) {
		GraphTestContext context;
		context.Run(kNodes);
		context.Run("x, y = TestAttrNode.new(), TestAttrNode.new() x:setName('x') y:setName('y') x:setAttrLink(V, y, V)");
		Pass(context);
		context.Run(c.links);
		Pass(context);
		context.Run("a:scheduleUpdate()");
		const uint32_t expected = c.sourcesListed ? KIVONode::STATE_ACTIVE : KIVONode::STATE_IDLE;
		EXPECT_EQ(GlobalObject<KIVONode>("x")->GetState(), expected) << c.name;
		EXPECT_EQ(GlobalObject<KIVONode>("y")->GetState(), expected) << c.name;
		EXPECT_EQ(GlobalObject<KIVONode>("c")->GetState(), KIVONode::STATE_SCHEDULED) << c.name;
		context.Run("x:setAttr(V, 4) a:setAttr(V, 2)");
		EXPECT_EQ(Pass(context), c.journal) << c.name;
	}
}

namespace {

// The values of the listed nodes, in list order.
std::vector<int> ListedValues() {
	const uint32_t value = TestAttrNode::TestAttrNodeAttr::Pack(TestAttrNode::ATTR_VALUE);
	std::vector<int> values;
	for (KIVONode* node = KIVONodeMgr::Get()->Head(); node; node = node->GetNextInUpdateList()) {
		values.push_back(static_cast<int>(node->GetAttributeValue<float>(value, 0.0f)));
	}
	return values;
}

} // namespace

// A chain linked as scripts link one, each node set (so listed) before it is
// linked to the node before it: 100,000 new links, each between two listed
// nodes. Then scheduling the tail lists every idle source ahead of the one
// after it, one by one, and new links between the listed nodes move the
// dependent right after the source exactly when it lies ahead of it.
TEST(NodeGraph, NewLinksBetweenListedNodesKeepTheOrderRulesInALongList) {
	const int length = 100000;
	GraphTestContext context;
	context.Run(kNodes);
	ASSERT_EQ(context.Run("chain = {}\n"
						  "for i = 1, " + std::to_string(length) + " do\n"
						  "  local node = TestAttrNode.new() node:setAttr(V, i)\n"
						  "  if i > 1 then node:setNodeLink(chain[i - 1]) end\n"
						  "  chain[i] = node\n"
						  "end\n"),
		0);
	std::vector<int> expected(length);
	for (int i = 0; i < length; ++i) expected[i] = i + 1;
	EXPECT_EQ(ListedValues(), expected);
	Pass(context);

	// a, listed first, leaves the sources no room at the head: each goes
	// between a and the one listed before it, and the labels are redone
	context.Run("a:scheduleUpdate() chain[#chain]:scheduleUpdate()");
	expected.insert(expected.begin(), 0);
	EXPECT_EQ(ListedValues(), expected);

	const struct {
		int dependent;
		int source;
	} links[] = {
		{10, 50000}, // ahead: moves
		{60000, 20}, // behind: stays
		{50000, 10}, // now ahead of its source: moves
		{99999, 100000},
		{100000, 99998}, // behind: stays
		{1, 100000}, // after the tail
		{5, 1}, // after the tail
		{3, 4},
	};
	for (const auto& link : links) {
		context.Run("chain[" + std::to_string(link.dependent) + "]:setNodeLink(chain[" +
					std::to_string(link.source) + "])");
		const auto dependent = std::find(expected.begin(), expected.end(), link.dependent);
		const auto source = std::find(expected.begin(), expected.end(), link.source);
		if (dependent < source) {
			// with the dependent gone, the source's old place is the one after it
			const auto sourcePlace = source - expected.begin();
			expected.erase(dependent);
			expected.insert(expected.begin() + sourcePlace, link.dependent);
		}
		ASSERT_EQ(ListedValues(), expected) << link.dependent << " after " << link.source;
	}
}
