/*
 * Checks how an animation curve turns a time into a value: the key search, the easing between
 * keys, the wrap modes outside them, and the script and attribute access on top. The fixture
 * creates each curve from Lua and fills it from C++, and tables of cases compare the results with
 * values worked out by hand. The script tests go through the Lua methods instead and search the
 * captured output for values and messages.
 */
#include "../SimTestFixtures.h"

#include "kivo-sim/anim/KIVOAnimCurve.h"
#include "kivo-sim/anim/KIVOEaseType.h"
#include "qx-util/maths/QXEase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The ease mode and weight shape the stretch from this key to the next, so those of the last key
// do not affect the values inside the curve.
struct Key {
	float time;
	float value;
	uint32_t mode;
	float weight;
};

const std::vector<Key> kRamp = {{0, 0, QXEase::LINEAR, 1}, {1, 10, QXEase::LINEAR, 1}};

class AnimCurveTest : public ::testing::Test {
protected:
	// The context member is built before this body runs, so the classes are registered in a
	// context that already exists.
	AnimCurveTest() {
		KIVOEaseType::RegisterLuaType();
		KIVOAnimCurve::RegisterLuaType();
	}

	// A curve held by the script global `curve`.
	KIVOAnimCurve& Curve(const std::vector<Key>& keys, uint32_t wrapMode = KIVOAnimCurveBase::CLAMP) {
		mContext.Run("curve = KIVOAnimCurve.new()");
		KIVOAnimCurve& curve = *GlobalObject<KIVOAnimCurve>("curve");
		// Keys and samples can only be set at reserved indices, so this comes first.
		curve.ReserveKeys(static_cast<uint32_t>(keys.size()));
		for (uint32_t i = 0; i < keys.size(); ++i) {
			curve.SetKey(i, keys[i].time, keys[i].mode, keys[i].weight);
			curve.SetSample(i, keys[i].value);
		}
		curve.SetWrapMode(wrapMode);
		return curve;
	}

	GraphTestContext mContext;
};

} // namespace

TEST_F(AnimCurveTest, ValueByEaseTypeWeightAndWrapMode) {
	struct Case {
		const char* what;
		std::vector<Key> keys;
		uint32_t wrapMode;
		float time;
		float value;
	};
	// SMOOTH is symmetric about the middle: 0.25 gives 0.03125 of the way and 0.75 gives 1 -
	// 0.03125 = 0.96875.
	const std::vector<Key> smooth = {{0, 0, QXEase::SMOOTH, 1}, {1, 10, QXEase::LINEAR, 1}};
	// The weight blends the line with the ease. At 0.25 the line gives 2.5 and SMOOTH 0.3125, and
	// half of each is 1.40625.
	const std::vector<Key> halfSmooth = {{0, 0, QXEase::SMOOTH, 0.5f}, {1, 10, QXEase::LINEAR, 1}};
	const std::vector<Key> noWeight = {{0, 0, QXEase::EASE_IN, 0}, {1, 10, QXEase::LINEAR, 1}};
	// EASE_IN runs ahead of the line, with 1 - 0.5^4 = 0.9375 of the way at the middle; EASE_OUT
	// lags behind it, with 0.5^4 = 0.0625.
	const std::vector<Key> easeIn = {{0, 0, QXEase::EASE_IN, 1}, {1, 10, QXEase::LINEAR, 1}};
	const std::vector<Key> easeOut = {{0, 0, QXEase::EASE_OUT, 1}, {1, 10, QXEase::LINEAR, 1}};
	const std::vector<Key> unknownEase = {{0, 0, 11, 1}, {1, 10, QXEase::LINEAR, 1}};
	const std::vector<Key> flat = {{0, 0, QXEase::FLAT, 0.5f}, {1, 10, QXEase::LINEAR, 1}};
	// The length of 2 tells periods from seconds in the mirror cases: time 3 lies in the second
	// period, which runs backwards, so it reads as 4 - 3 = 1 and gives 5.
	const std::vector<Key> twoLong = {{0, 0, QXEase::LINEAR, 1}, {2, 10, QXEase::LINEAR, 1}};
	const std::vector<Key> single = {{3, 7, QXEase::SMOOTH, 1}};
	using B = KIVOAnimCurveBase;
	// Outside the keys, WRAP takes 2.5 as 0.5 and gives 5. APPEND adds the curve's gain of 10 for
	// each whole cycle: 2 * 10 + 5 = 25 at 2.5, and -10 + 5 = -5 at -0.5. A time a few millionths
	// past the last key counts as that key.
	const Case cases[] = {
		{"clamp inside", kRamp, B::CLAMP, 0.25f, 2.5f},
		{"clamp before", kRamp, B::CLAMP, -3.0f, 0.0f},
		{"clamp after", kRamp, B::CLAMP, 7.0f, 10.0f},
		{"snapped past the last key", kRamp, B::CLAMP, 1.000004f, 10.0f},
		{"smooth", smooth, B::CLAMP, 0.25f, 0.3125f},
		{"smooth middle", smooth, B::CLAMP, 0.5f, 5.0f},
		{"smooth late", smooth, B::CLAMP, 0.75f, 9.6875f},
		{"half weight", halfSmooth, B::CLAMP, 0.25f, 1.40625f},
		{"no weight is a line", noWeight, B::CLAMP, 0.25f, 2.5f},
		{"ease in", easeIn, B::CLAMP, 0.5f, 9.375f},
		{"ease out", easeOut, B::CLAMP, 0.5f, 0.625f},
		{"unknown ease holds", unknownEase, B::CLAMP, 0.999f, 0.0f},
		{"flat holds", flat, B::CLAMP, 0.999f, 0.0f},
		{"flat reaches the next key", flat, B::CLAMP, 1.0f, 10.0f},
		{"wrap", kRamp, B::WRAP, 2.5f, 5.0f},
		{"wrap starts a period on the end", kRamp, B::WRAP, 1.0f, 0.0f},
		{"mirror back", twoLong, B::MIRROR, 3.0f, 5.0f},
		{"mirror odd period", twoLong, B::MIRROR, 2.5f, 7.5f},
		{"mirror even period", twoLong, B::MIRROR, 4.5f, 2.5f},
		{"mirror before the first key", twoLong, B::MIRROR, -0.5f, 2.5f},
		{"mirror two before", twoLong, B::MIRROR, -1.5f, 7.5f},
		{"mirror far out", twoLong, B::MIRROR, 1e30f, 0.0f},
		{"append", kRamp, B::APPEND, 2.5f, 25.0f},
		{"append before", kRamp, B::APPEND, -0.5f, -5.0f},
		{"append on the end", kRamp, B::APPEND, 1.0f, 10.0f},
		{"unknown wrap mode is the first key", kRamp, 9, 0.75f, 0.0f},
		{"single key, clamp", single, B::CLAMP, -40.0f, 7.0f},
		{"single key, wrap", single, B::WRAP, 3.5f, 7.0f},
		{"single key, mirror", single, B::MIRROR, 100.0f, 7.0f},
		{"single key, append", single, B::APPEND, 11.0f, 7.0f},
	};
	for (const Case& c : cases) {
		const KIVOAnimCurve& curve = Curve(c.keys, c.wrapMode);
		EXPECT_FLOAT_EQ(curve.GetValue(c.time), c.value) << c.what;
	}
}

// Keys sharing a time: the search lands on one of them and the value jumps there.
TEST_F(AnimCurveTest, KeySearchWithEqualTimes) {
	const std::vector<Key> step = {{0, 0, QXEase::LINEAR, 1}, {1, 5, QXEase::LINEAR, 1}, {1, 9, QXEase::LINEAR, 1},
		{2, 0, QXEase::LINEAR, 1}};
	const KIVOAnimCurve& curve = Curve(step);
	EXPECT_FLOAT_EQ(curve.GetValue(0.5f), 2.5f);
	// The search lands on key 1, the first of the two at this time, so its 5 answers and not the 9
	// of key 2.
	EXPECT_FLOAT_EQ(curve.GetValue(1.0f), 5.0f);
	// Past the shared time the stretch starts from key 2, halfway between 9 and 0.
	EXPECT_FLOAT_EQ(curve.GetValue(1.5f), 4.5f);
	EXPECT_FLOAT_EQ(curve.GetLength(), 2.0f);

	struct Case {
		std::vector<float> times;
		float time;
		uint32_t id;
	};
	const uint32_t none = KIVOAnimCurveBase::NO_KEY;
	// Between keys the earlier one is the answer, and outside them there is none. Among equal
	// times it is the one the search meets, not necessarily the first or last: with four keys at
	// 1, ids 1 to 4, it is 2.
	const Case cases[] = {
		{{0, 1, 1, 2}, 1.0f, 1},
		{{0, 1, 1, 2}, 1.5f, 2},
		{{0, 1, 1, 2}, 2.0f, 3},
		{{0, 1, 1, 2}, -0.1f, none},
		{{0, 1, 1, 2}, 2.1f, none},
		{{0, 1, 1, 1, 1, 2}, 1.0f, 2},
		{{0, 1, 2, 3, 4, 5, 6}, 4.5f, 4},
		{{0, 1, 2, 3, 4, 5, 6}, 0.0f, 0},
		{{1, 1, 1}, 1.0f, 1},
		{{3}, 3.0f, 0},
	};
	for (const Case& c : cases) {
		std::vector<Key> keys;
		for (float time : c.times) keys.push_back({time, 0, QXEase::LINEAR, 1});
		EXPECT_EQ(Curve(keys).FindKeyID(c.time), c.id) << c.times.size() << " keys at " << c.time;
	}
	// all keys at one time: a length of zero, every time is that time, and
	// the key the search meets there answers
	EXPECT_FLOAT_EQ(Curve({{1, 4, QXEase::LINEAR, 1}, {1, 6, QXEase::LINEAR, 1}}, KIVOAnimCurveBase::WRAP).GetValue(8.0f), 6.0f);
}

TEST_F(AnimCurveTest, DeltaAcrossTheEndOfACycle) {
	struct Case {
		std::vector<Key> keys;
		uint32_t wrapMode;
		float time0;
		float time1;
		float delta;
	};
	// With APPEND the values at 0.9 and 1.1 are 9 and 11, a delta of 2; with WRAP the second is 1,
	// hence -8. A curve with one key or none never moves.
	const Case cases[] = {
		{kRamp, KIVOAnimCurveBase::APPEND, 0.9f, 1.1f, 2.0f},
		{kRamp, KIVOAnimCurveBase::WRAP, 0.9f, 1.1f, -8.0f},
		{kRamp, KIVOAnimCurveBase::CLAMP, 0.25f, 0.75f, 5.0f},
		{kRamp, KIVOAnimCurveBase::CLAMP, 0.5f, 0.5f, 0.0f},
		{{{0, 4, QXEase::LINEAR, 1}}, KIVOAnimCurveBase::CLAMP, 0.0f, 1.0f, 0.0f},
		{{}, KIVOAnimCurveBase::CLAMP, 0.0f, 1.0f, 0.0f},
	};
	for (const Case& c : cases) {
		const KIVOAnimCurve& curve = Curve(c.keys, c.wrapMode);
		KIVOAttrOp delta;
		curve.GetDelta(delta, c.time0, c.time1);
		// No expected delta is -99, so a case cannot pass on the default handed in here.
		EXPECT_NEAR(delta.GetValue<float>(-99.0f), c.delta, 1e-5f) << c.wrapMode << " " << c.time0 << ".." << c.time1;
		KIVOAttrOp value;
		curve.GetValue(value, c.time1);
		// Both ways of asking for a value must agree, for the empty curve too.
		EXPECT_EQ(value.GetValue<float>(-99.0f), curve.GetValue(c.time1));
	}
}

// Scripts that reserve and never set, or set the wrong indices, get zeros
// and index messages, never heap garbage.
TEST_F(AnimCurveTest, ReservedKeysReadAsZeroAndIndicesAreChecked) {
	// Script indices start at 1. The first setKey comes before any reservation, and the later ones
	// with 0 and 4 fall just outside the three reserved keys.
	const std::string output = mContext.RunCaptured(
		"curve = KIVOAnimCurve.new()\n"
		"print('empty', curve:getValueAtTime(0.5), curve:getLength())\n"
		"curve:setKey(1, 0, 5)\n"
		"curve:reserveKeys(3)\n"
		"print('unset', curve:getValueAtTime(0), curve:getValueAtTime(0.5), curve:getLength())\n"
		"curve:setKey(0, 0, 5) curve:setKey(4, 0, 5)\n"
		"curve:setKey(1, 0.5, 1, KIVOEaseType.LINEAR) curve:setKey(2, 3, 2)\n"
		"print('set', curve:getLength(), curve:getValueAtTime(0.5))\n");
	EXPECT_NE(output.find("empty\t0\t0\n"), std::string::npos) << output;
	EXPECT_NE(output.find("Nothing reserved"), std::string::npos) << output;
	EXPECT_NE(output.find("unset\t0\t0\t0\n"), std::string::npos) << output;
	EXPECT_NE(output.find("Index 0 is out of acceptable range [1, 3]"), std::string::npos) << output;
	EXPECT_NE(output.find("Index 4 is out of acceptable range [1, 3]"), std::string::npos) << output;
	// key 3 was never set: time 0 after 3, out of order, so the last key's
	// sample answers, and it is 0
	EXPECT_NE(output.find("set\t-0.5\t0\n"), std::string::npos) << output;
	// From C++ the indices start at 0, so key 2 here is the script's key 3, which was never set.
	const KIVOAnimCurve& curve = *GlobalObject<KIVOAnimCurve>("curve");
	EXPECT_EQ(curve.GetKey(2).mMode, 0u);
	EXPECT_EQ(curve.GetKey(2).mWeight, 0.0f);
	EXPECT_EQ(curve.GetKey(0).mMode, QXEase::LINEAR);
	// The script gave this key no ease type, and SMOOTH is what setKey then uses.
	EXPECT_EQ(curve.GetKey(1).mMode, QXEase::SMOOTH);
	// Reading a sample past the reserved ones gives 0.
	EXPECT_EQ(curve.GetSample(7), 0.0f);
}

TEST_F(AnimCurveTest, ReserveCountsThatCannotBeMetChangeNothing) {
	const std::string output = mContext.RunCaptured(
		"curve = KIVOAnimCurve.new() curve:reserveKeys(2)\n"
		"curve:setKey(1, 0, 0, KIVOEaseType.LINEAR) curve:setKey(2, 1, 10)\n"
		"curve:reserveKeys(1e12) curve:reserveKeys(2^24 + 1)\n"
		"print(curve:getLength(), curve:getValueAtTime(0.25))\n"
		"curve:reserveKeys(0) print(curve:getLength(), curve:getValueAtTime(0.25))\n");
	// 1e12 does not fit an unsigned 32-bit count and is taken as the largest one, which is then
	// refused like 2^24 + 1.
	EXPECT_NE(output.find("KIVOAnimCurve: cannot reserve 4294967295 keys"), std::string::npos) << output;
	EXPECT_NE(output.find("KIVOAnimCurve: cannot reserve 16777217 keys"), std::string::npos) << output;
	// The refused calls left both keys in place, so 0.25 still gives 2.5. Reserving 0 is accepted
	// and empties the curve.
	EXPECT_NE(output.find("\n1\t2.5\n0\t0\n"), std::string::npos) << output;
}

TEST_F(AnimCurveTest, ScriptMisuseChangesNothing) {
	const std::string output = mContext.RunCaptured(
		"curve = KIVOAnimCurve.new() curve:reserveKeys(2)\n"
		"curve:setKey(1, 0, 0, KIVOEaseType.LINEAR) curve:setKey(2, 1, 10)\n"
		"print(select('#', curve.getValueAtTime(TestAttrNode.new(), 1)), select('#', curve.getLength(KIVOScriptNode.new())))\n"
		"curve:setKey('one', 0, 3) curve.reserveKeys(TestAttrNode.new(), 0) curve:getValueAtTime('late')\n"
		"curve:setWrapMode(KIVOAnimCurve.WRAP) print(curve:getValueAtTime(1.5))\n"
		"curve:setWrapMode() print(curve:getValueAtTime(1.5))\n"
		"curve:setWrapMode(9) print(curve:getValueAtTime(0.5))\n"
		"print(KIVOAnimCurve.CLAMP, KIVOAnimCurve.WRAP, KIVOAnimCurve.MIRROR, KIVOAnimCurve.APPEND, KIVOAnimCurve.EVENT_UPDATE)\n");
	// Called on an object of another class, both getters return no values at all.
	EXPECT_NE(output.find("0\t0\n"), std::string::npos) << output;
	EXPECT_NE(output.find("Bad cast"), std::string::npos) << output;
	// The values show the keys intact after the bad calls: WRAP reads 1.5 as 0.5 and gives 5,
	// setWrapMode without an argument returns to CLAMP and gives 10, and the unknown mode 9 gives
	// the first key's 0.
	EXPECT_NE(output.find("\n5\n10\n0\n0\t1\t2\t3\t0\n"), std::string::npos) << output;
}

// The value follows the time at each node update; a value set directly
// lasts until the next one.
TEST_F(AnimCurveTest, TimeAndValueAttributes) {
	Curve(kRamp);
	mContext.Run("curve:setAttr(KIVOAnimCurve.ATTR_TIME, 0.25)");
	// Setting the time computes nothing by itself; the value keeps its initial 0 until the node
	// update.
	EXPECT_EQ(mContext.RunCaptured("print(curve:getAttr(KIVOAnimCurve.ATTR_VALUE))"), "0\n");
	// A step of 0 is enough, since the value follows the time attribute and not the time that
	// passed.
	mContext.Step(0.0f);
	EXPECT_EQ(mContext.RunCaptured("print(curve:getAttr(KIVOAnimCurve.ATTR_VALUE))"), "2.5\n");
	// The order of the two does not matter here: setting the time leaves the value of 42 alone
	// until the update replaces it.
	mContext.Run("curve:setAttr(KIVOAnimCurve.ATTR_VALUE, 42) curve:setAttr(KIVOAnimCurve.ATTR_TIME, 0.75)");
	EXPECT_EQ(mContext.RunCaptured("print(curve:getAttr(KIVOAnimCurve.ATTR_VALUE), curve:getAttr(KIVOAnimCurve.ATTR_TIME))"), "42\t0.75\n");
	mContext.Step(0.0f);
	EXPECT_EQ(mContext.RunCaptured("print(curve:getAttr(KIVOAnimCurve.ATTR_VALUE))"), "7.5\n");
	// another class's ids and indices past the value are not the curve's
	const std::string output = mContext.RunCaptured(
		"print(select('#', curve:getAttr(KIVOAnimCurve.ATTR_VALUE + 1)), select('#', curve:getAttr(TestAttrNode.ATTR_VALUE)))");
	EXPECT_NE(output.find("No such attribute"), std::string::npos) << output;
	// The last four characters are the two counts: neither read returned a value.
	EXPECT_EQ(output.substr(output.size() - 4), "0\t0\n") << output;
}

// Times no key can hold (NaN, infinities, huge values) still land on a key
// of the curve in every wrap mode; sanitizers watch the indices.
TEST_F(AnimCurveTest, OddTimesStayInsideTheKeys) {
	const std::vector<Key> keys = {{0, 0, QXEase::LINEAR, 1}, {1, 5, QXEase::SMOOTH, 1}, {1, 9, QXEase::LINEAR, 1},
		{2, 0, QXEase::LINEAR, 1}};
	const float times[] = {NAN, INFINITY, -INFINITY, 3e38f, -3e38f, 1e-45f};
	// Modes 0 to 3 are the defined ones; 4 takes the path of an unknown mode.
	for (uint32_t mode = 0; mode <= 4; ++mode) {
		const KIVOAnimCurve& curve = Curve(keys, mode);
		for (float time : times) {
			const KIVOAnimSpan span = curve.GetSpan(time);
			// Checked for NaN as well, as the key id must be a valid index whatever the time is.
			EXPECT_LT(span.mKeyID, 4u) << mode << " " << time;
			const float value = curve.GetValue(time);
			// APPEND multiplies the gain of a cycle by the number of cycles, which need not stay
			// finite for such times, and a NaN time may give a NaN value. For these only the key
			// id is checked.
			if (mode != KIVOAnimCurveBase::APPEND && !std::isnan(time)) {
				EXPECT_TRUE(std::isfinite(value)) << mode << " " << time;
			}
		}
	}
}
