#include "../SimTestFixtures.h"

#include "kivo-sim/anim/KIVOAnim.h"
#include "kivo-sim/anim/KIVOAnimCurve.h"
#include "kivo-sim/anim/KIVOAnimCurveVec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// `ramp`, a curve from 0 at time 0 to 10 at time 2 in a straight line;
// `absolute` and `relative`, two nodes, and `anim`, an animation setting the
// first to the ramp and moving the second by its change. V is the nodes'
// float attribute; `curve(t0, v0, t1, v1)` makes another straight curve.
const char* const kAnimScript =
	"V = TestAttrNode.ATTR_VALUE\n"
	"function curve(t0, v0, t1, v1)\n"
	"  local c = KIVOAnimCurve.new() c:reserveKeys(2)\n"
	"  c:setKey(1, t0, v0, 3) c:setKey(2, t1, v1, 3)\n"
	"  return c\n"
	"end\n"
	"ramp = curve(0, 0, 2, 10)\n"
	"absolute = TestAttrNode.new() absolute:setName('a')\n"
	"relative = TestAttrNode.new() relative:setName('r')\n"
	"anim = KIVOAnim.new() anim:reserveLinks(2)\n"
	"anim:setLink(1, ramp, absolute, V)\n"
	"anim:setLink(2, ramp, relative, V, true)\n"
	"function values() return absolute:getAttr(V) .. ' ' .. relative:getAttr(V) end\n";

class AnimTest : public ::testing::Test {
protected:
	AnimTest() {
		KIVOTimer::RegisterLuaType();
		KIVOAnimCurve::RegisterLuaType();
		KIVOAnimCurveVec::RegisterLuaType();
		KIVOAnim::RegisterLuaType();
		mContext.Run(kAnimScript);
	}

	std::string Eval(const std::string& expression) { return mContext.RunCaptured("print(" + expression + ")"); }

	GraphTestContext mContext;
};

} // namespace

// apply by hand: one time (or two equal ones) sets the absolute link and
// leaves the relative one; two times move the relative link by the change.
TEST_F(AnimTest, ApplySetsAbsoluteAndMovesRelativeLinks) {
	struct Case {
		const char* apply;
		const char* values;
	};
	const Case cases[] = {
		{"anim:apply(0.5)", "2.5 5"},
		{"anim:apply(1, 1)", "5 5"},
		{"anim:apply(0, 2)", "10 15"},
		{"anim:apply(0, 2)", "10 25"},
		{"anim:apply(2, 1)", "5 20"},
		{"anim:apply()", "0 20"},
	};
	mContext.Run("relative:setAttr(V, 5)");
	for (const Case& c : cases) {
		mContext.Run(c.apply);
		EXPECT_EQ(Eval("values()"), std::string(c.values) + "\n") << c.apply;
	}
}

// Any kind of curve drives an attribute of its value type.
TEST_F(AnimTest, VectorCurvesApplyLikeScalarOnes) {
	mContext.Run("local c = KIVOAnimCurveVec.new() c:reserveKeys(2)\n"
				 "c:setKey(1, 0, 0, 0, 0, 3) c:setKey(2, 2, 2, 4, 6, 3)\n"
				 "local vec = TestAttrNode.ATTR_VEC\n"
				 "relative:setAttr(V, 1)\n"
				 "moves = KIVOAnim.new() moves:reserveLinks(2)\n"
				 "moves:setLink(1, c, absolute, vec) moves:setLink(2, c, relative, vec, true)\n"
				 "moves:apply(0, 1) moves:apply(0, 1)\n");
	const QXMetaVec3D<float> set = GlobalObject<TestAttrNode>("absolute")->mVec;
	const QXMetaVec3D<float> moved = GlobalObject<TestAttrNode>("relative")->mVec;
	EXPECT_EQ(std::vector<float>({ set.x, set.y, set.z }), std::vector<float>({ 1.0f, 2.0f, 3.0f }));
	EXPECT_EQ(std::vector<float>({ moved.x, moved.y, moved.z }), std::vector<float>({ 2.0f, 4.0f, 6.0f }));
	// a float attribute takes nothing from a vector
	EXPECT_EQ(Eval("relative:getAttr(V)"), "1\n");
}

// Played as an action: the first (zero) update sets the absolute link at
// the start; each step sets it at the new time and moves the relative link
// by the change across the step. NORMAL stops at the curve's end, time 2,
// and its last step still applies there; a LOOP wrap runs the time back, and
// the relative link with it.
TEST_F(AnimTest, PlaybackAppliesTheCurvesEachStep) {
	struct Case {
		const char* mode;
		const char* values;  // after each of three steps of 0.75
	};
	const Case cases[] = {
		{"NORMAL", "3.75 3.75, 7.5 7.5, 10 10"},
		{"LOOP", "3.75 3.75, 7.5 7.5, 1.25 1.25"},
		{"CONTINUE", "3.75 3.75, 7.5 7.5, 10 10"},
	};
	for (const Case& c : cases) {
		mContext.Run(std::string("absolute:setAttr(V, 99) relative:setAttr(V, 0)\n"
								 "anim:stop() anim:setMode(KIVOTimer.") + c.mode + ") anim:start()\n");
		mContext.Step(0.0f);
		EXPECT_EQ(Eval("values()"), "0 0\n") << c.mode;
		std::string values;
		for (int i = 0; i < 3; ++i) {
			mContext.Step(0.75f);
			values += (i ? ", " : "") + mContext.RunCaptured("io.write(values())");
		}
		EXPECT_EQ(values, c.values) << c.mode;
	}
	EXPECT_EQ(Eval("anim:isActive(), anim:getTime()"), "true\t2.25\n");
	mContext.Run("anim:setMode(KIVOTimer.NORMAL) anim:start()");
	mContext.Step(0.0f);
	mContext.Step(5.0f);
	EXPECT_EQ(Eval("anim:isActive(), anim:getTime()"), "false\t2\n");
}

// The span grows to the longest curve, in whichever order the links come;
// refused links leave the length alone.
TEST_F(AnimTest, LengthFollowsTheLongestCurve) {
	const std::string output = mContext.RunCaptured(
		"local function length(a) a:start() a:setSpeed(100) return a:getLength() end\n"
		"local short, long = curve(0, 0, 1.5, 1), curve(1, 0, 4, 1)\n"
		"one = KIVOAnim.new() one:reserveLinks(2)\n"
		"one:setLink(1, short, absolute, V) one:setLink(2, long, absolute, V)\n"
		"two = KIVOAnim.new() two:reserveLinks(2)\n"
		"two:setLink(1, long, absolute, V) two:setLink(2, short, absolute, V)\n"
		"print(length(one), length(two), KIVOAnim.new():getLength())\n"
		// refused: index 0, an attribute the node lacks, a curve that is
		// not one, a target that is no node
		"three = KIVOAnim.new() three:reserveLinks(1)\n"
		"three:setLink(0, long, absolute, V)\n"
		"three:setLink(1, long, absolute, V + 1000)\n"
		"three:setLink(1, KIVOAction.new(), absolute, V)\n"
		"three:setLink(1, long, KIVOAction.new(), V)\n"
		"three:setLink(2, long, absolute, V)\n"
		"print(three:getLength())\n");
	EXPECT_EQ(output.substr(0, 6), "3\t3\t0\n") << output;
	EXPECT_EQ(output.substr(output.size() - 2), "0\n") << output;
	mContext.Step(0.0f);
	mContext.Step(1.0f);
	EXPECT_EQ(Eval("one:getTime(), two:getTime(), one:isActive()"), "3\t3\tfalse\n");
}

// Curves whose keys lie at one time have length 0: the first update applies
// the value at the current time and the done test ends the animation.
TEST_F(AnimTest, ZeroLengthAnimationAppliesOnceAndEnds) {
	mContext.Run("flat = KIVOAnim.new() flat:reserveLinks(1)\n"
				 "flat:setLink(1, curve(1, 4, 1, 4), absolute, V)\n"
				 "flat:start()\n");
	mContext.Step(0.0f);
	EXPECT_EQ(Eval("flat:getLength(), flat:isActive(), absolute:getAttr(V)"), "0\tfalse\t4\n");
}

// An animation holds its curves and targets while it has them; reserveLinks
// lets them go (they can be collected) and keeps the length. Misused
// methods change nothing.
TEST_F(AnimTest, LinksHoldTheirObjectsUntilReleased) {
	mContext.Run("held = setmetatable({}, { __mode = 'v' })\n"
				 "held.curve, held.node = ramp, absolute\n"
				 "getmetatable(absolute).__gc(absolute)\n"
				 "ramp, absolute = nil, nil\n"
				 "collectgarbage() collectgarbage()\n");
	EXPECT_EQ(Eval("held.curve ~= nil, held.node ~= nil"), "true\ttrue\n");
	const std::string output = mContext.RunCaptured(
		"anim.apply(relative, 1)\n"
		"anim.reserveLinks(relative, 0)\n"
		"anim:reserveLinks('none')\n"
		"anim:reserveLinks(2^32 - 1)\n"
		"print(select('#', anim.getLength(relative)), held.node:getAttr(V))\n"
		"anim:apply(1)\n"
		"print(held.node:getAttr(V))\n");
	EXPECT_EQ(output.substr(output.size() - 6), "0\t0\n5\n") << output;

	mContext.Run("anim:reserveLinks(1) collectgarbage() collectgarbage()");
	EXPECT_EQ(Eval("held.curve, held.node, anim:getLength()"), "nil\tnil\t2\n");
}
