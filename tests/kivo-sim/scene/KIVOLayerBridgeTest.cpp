/*
 * Ties a bridge to a source transform and two layers from script, then checks the tie through its
 * getters, its node links, its scheduling state and a script-side count of its updates. The
 * constructor builds the objects and settles their pending updates, so what a test sees afterwards
 * comes from its own calls. From there the tests follow the bridge's life: tying and retargeting,
 * updates passed on from each object, matrices left alone, references held, and misuse refused.
 */
#include "kivo-sim/scene/SceneTestFixtures.h"

#include "kivo-core/KIVOTestContext.h"
#include "kivo-sim/scene/KIVOLayer.h"
#include "kivo-sim/scene/KIVOLayerBridge.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A bridge, its three objects and a spare layer; `updates` counts the
// bridge's node updates.
class LayerBridgeTest : public SceneTest {
protected:
	LayerBridgeTest() {
		EXPECT_EQ(mContext.Run(
					  "bridge = KIVOLayerBridge.new()\n"
					  "source = KIVOTransform.new() from = KIVOLayer.new() to = KIVOLayer.new() other = KIVOLayer.new()\n"
					  "updates = 0\n"
					  "bridge:setListener(KIVOLayerBridge.EVENT_UPDATE, function() updates = updates + 1 end)\n"),
			0);
		// Runs whatever creation scheduled, so that the state checks start from an idle bridge.
		UpdateNodes();
		mBridge = GlobalObject<KIVOLayerBridge>("bridge");
	}

	// How many node links from the object feed the bridge.
	int LinksFrom(const char* name) {
		KIVONode* source = GlobalObject<KIVONode>(name);
		int count = 0;
		// Counting removes the links it finds, so a second count for the same object gives 0 and
		// the bridge no longer follows it. Use it last in a test. The loop is there to expose
		// duplicates: an object linked twice would count 2.
		while (mBridge->FindNodeLink(*source)) {
			mBridge->ClearNodeLink(*source);
			++count;
		}
		return count;
	}

	int Updates() { return std::stoi(Eval("print(updates)")); }

	KIVOLayerBridge* mBridge = nullptr;
};

} // namespace

TEST_F(LayerBridgeTest, InitTiesAllThreeOrNothing) {
	ASSERT_NE(mBridge, nullptr);
	EXPECT_EQ(Eval("print(bridge:getClassName(), KIVOLayerBridge.ATTR_X_LOC == KIVOTransform.ATTR_X_LOC)"),
		"KIVOLayerBridge\ttrue");

	// a missing destination leaves the bridge untied and unscheduled
	ASSERT_EQ(mContext.Run("bridge:init(source, from, nil)"), 0);
	// The source and the first layer were valid, yet they must not be kept either.
	EXPECT_EQ(mBridge->GetSourceTransform(), nullptr);
	EXPECT_EQ(mBridge->GetSourceLayer(), nullptr);
	EXPECT_EQ(mBridge->GetDestLayer(), nullptr);
	EXPECT_EQ(mBridge->GetState(), KIVONode::STATE_IDLE);

	ASSERT_EQ(mContext.Run("bridge:init(source, from, to)"), 0);
	EXPECT_EQ(mBridge->GetSourceTransform(), GlobalObject<KIVOTransformBase>("source"));
	EXPECT_EQ(mBridge->GetSourceLayer(), GlobalObject<KIVOLayer>("from"));
	EXPECT_EQ(mBridge->GetDestLayer(), GlobalObject<KIVOLayer>("to"));
	EXPECT_EQ(mBridge->GetState(), KIVONode::STATE_SCHEDULED);
	UpdateNodes();
	EXPECT_EQ(Updates(), 1);

	// once more with the same objects: nothing to do, one link to each
	ASSERT_EQ(mContext.Run("bridge:init(source, from, to)"), 0);
	// The state is read before the update, since a needless schedule would already be gone after
	// it.
	EXPECT_EQ(mBridge->GetState(), KIVONode::STATE_IDLE);
	UpdateNodes();
	EXPECT_EQ(Updates(), 1);

	// retargeting drops the old layer's link
	ASSERT_EQ(mContext.Run("bridge:init(source, from, other)"), 0);
	EXPECT_EQ(mBridge->GetDestLayer(), GlobalObject<KIVOLayer>("other"));
	EXPECT_EQ(LinksFrom("to"), 0);
	EXPECT_EQ(LinksFrom("source"), 1);
	EXPECT_EQ(LinksFrom("from"), 1);
	EXPECT_EQ(LinksFrom("other"), 1);
}

TEST_F(LayerBridgeTest, AnyOfTheThreeUpdatingUpdatesTheBridgeInTheSameStep) {
	ASSERT_EQ(mContext.Run("bridge:init(source, from, to)"), 0);
	UpdateNodes();
	const char* movers[] = {"source:setLoc(10, 20)", "source:setRot(0, 0, 45)", "from:setLoc(1, 1)",
		"to:scheduleUpdate()"};
	// The count is compared with a running total, so every mover must cause exactly one more
	// update: a missed one and a doubled one both fail.
	int expected = Updates();
	for (const char* mover : movers) {
		ASSERT_EQ(mContext.Run(mover), 0) << mover;
		// A step of zero length still updates the nodes. The idle state below shows that the
		// bridge was not left over for the next step.
		Step(0.0f);
		EXPECT_EQ(Updates(), ++expected) << mover;
		EXPECT_EQ(mBridge->GetState(), KIVONode::STATE_IDLE) << mover;
	}
}

TEST_F(LayerBridgeTest, ItsOwnMatricesStayAsMade) {
	ASSERT_EQ(mContext.Run("bridge:setLoc(5, 6) bridge:setRot(0, 0, 90)"), 0);
	UpdateNodes();
	ASSERT_EQ(mContext.Run("bridge:init(source, from, to) source:setLoc(7, 8)"), 0);
	UpdateNodes();
	// The nine numbers are three triples. The stored location reads back as (5, 6, 0), but the
	// world location stays at the origin and (1, 0, 0) maps to itself; with the bridge's own
	// location and 90 degree turn applied it would land on (5, 7, 0).
	EXPECT_EQ(Eval("print(j(r(bridge:getLoc()), r(bridge:getWorldLoc()), r(bridge:modelToWorld(1, 0, 0))))"),
		"5 6 0 0 0 0 1 0 0");
}

TEST_F(LayerBridgeTest, ItKeepsItsObjectsAliveUntilItGoes) {
	// The table holds its values weakly, so once the globals are nil only the bridge can keep the
	// three alive.
	ASSERT_EQ(mContext.Run(
				  "bridge:init(source, from, to)\n"
				  "weak = setmetatable({ source, from, to }, { __mode = 'v' })\n"
				  "source, from, to = nil, nil, nil collectgarbage() collectgarbage()\n"),
		0);
	EXPECT_EQ(Eval("print(weak[1] ~= nil, weak[2] ~= nil, weak[3] ~= nil)"), "true\ttrue\ttrue");
	UpdateNodes();
	// Several passes are needed because Lua frees a userdata only in a cycle after its finalizer
	// ran, and the three can go only once the bridge has released them.
	ASSERT_EQ(mContext.Run("bridge = nil collectgarbage() collectgarbage() collectgarbage()"), 0);
	EXPECT_EQ(Eval("print(weak[1], weak[2], weak[3])"), "nil\tnil\tnil");
}

TEST_F(LayerBridgeTest, MisuseFromScriptsChangesNothing) {
	const char* misuses[] = {
		"bridge:init(KIVOColor.new(), from, to)",
		"bridge:init(source, source, to)",    // a transform where a layer goes
		"bridge:init(source, from, 'to')",
		"bridge:init(source, from)",
		"bridge:init()",
		"bridge.init(source, source, from, to)",
		"bridge.init(42, source, from, to)",
	};
	// Nothing has been tied yet, so null getters mean unchanged. Run must still return 0: a wrong
	// argument is reported, not raised as a script error, and the capture keeps those reports out
	// of the test's output.
	for (const char* misuse : misuses) {
		CapturedOutput([&] { EXPECT_EQ(mContext.Run(misuse), 0) << misuse; });
		EXPECT_EQ(mBridge->GetSourceTransform(), nullptr) << misuse;
		EXPECT_EQ(mBridge->GetSourceLayer(), nullptr) << misuse;
		EXPECT_EQ(mBridge->GetDestLayer(), nullptr) << misuse;
	}
	// a wrong class is reported by the reading of that argument
	EXPECT_NE(CapturedOutput([&] { mContext.Run("bridge:init(source, source, to)"); }).find("KIVOTransform"),
		std::string::npos);

	// finalizers called by hand: on a tied source, then on the bridge itself
	CapturedOutput([&] {
		EXPECT_EQ(mContext.Run("bridge:init(source, from, to) getmetatable(source).__gc(source)\n"
							   "source:setLoc(1, 2)"),
			0);
		// The step makes the node update meet the links of an object whose finalizer has already
		// run.
		Step(0.0f);
		EXPECT_EQ(mContext.Run("getmetatable(bridge).__gc(bridge) bridge:init(KIVOTransform.new(), from, to)\n"
							   "bridge:setLoc(3, 4) from:setLoc(1, 1)"),
			0);
		Step(0.0f);
		// The collector now takes objects that were already finalized by hand, and the last step
		// runs with all of them let go.
		EXPECT_EQ(mContext.Run("bridge = nil source = nil from = nil to = nil collectgarbage() collectgarbage()"), 0);
		Step(0.0f);
	});
}
