#include "../SimTestFixtures.h"

#include "kivo-sim/anim/KIVOAnimCurve.h"
#include "kivo-sim/anim/KIVOAnimCurveQuat.h"
#include "kivo-sim/anim/KIVOAnimCurveVec.h"
#include "kivo-sim/anim/KIVOEaseType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class VecQuatCurveTest : public ::testing::Test {
protected:
	VecQuatCurveTest() {
		KIVOEaseType::RegisterLuaType();
		KIVOAnimCurve::RegisterLuaType();
		KIVOAnimCurveQuat::RegisterLuaType();
		KIVOAnimCurveVec::RegisterLuaType();
	}

	std::string Eval(const std::string& expression) { return mContext.RunCaptured("print(" + expression + ")"); }

	// A quaternion curve `quat` with linear keys one second apart, at the angles given (about y, z, x).
	KIVOAnimCurveQuat& QuatCurve(const std::string& keys) {
		mContext.Run(
			"quat = KIVOAnimCurveQuat.new()\n"
			"local keys = {" + keys + "}\n"
			"quat:reserveKeys(#keys)\n"
			"for i, k in ipairs(keys) do quat:setKey(i, i - 1, k[1], k[2], k[3], KIVOEaseType.LINEAR) end\n");
		return *GlobalObject<KIVOAnimCurveQuat>("quat");
	}

	GraphTestContext mContext;
};

void ExpectQuat(const QXQuaternion& q, float s, float x, float y, float z, const std::string& what) {
	EXPECT_NEAR(q.s, s, 1e-4f) << what;
	EXPECT_NEAR(q.x, x, 1e-4f) << what;
	EXPECT_NEAR(q.y, y, 1e-4f) << what;
	EXPECT_NEAR(q.z, z, 1e-4f) << what;
}

void ExpectAngles(const QXQuaternion& q, float a1, float a2, float a3, const std::string& what) {
	float angles[3];
	q.GetEulerDegrees(angles[0], angles[1], angles[2]);
	EXPECT_NEAR(angles[0], a1, 1e-3f) << what;
	EXPECT_NEAR(angles[1], a2, 1e-3f) << what;
	EXPECT_NEAR(angles[2], a3, 1e-3f) << what;
}

} // namespace

TEST_F(VecQuatCurveTest, VectorComponentsEaseTogether) {
	mContext.Run(
		"vec = KIVOAnimCurveVec.new() vec:reserveKeys(2)\n"
		"vec:setKey(1, 0, 0, 0, 0, KIVOEaseType.LINEAR)\n"
		"vec:setKey(2, 1, 10, 20, -4, KIVOEaseType.LINEAR)\n");
	EXPECT_EQ(Eval("vec:getValueAtTime(0.25)"), "2.5\t5\t-1\n");
	mContext.Run("vec:setWrapMode(KIVOAnimCurveVec.APPEND)");
	EXPECT_EQ(Eval("vec:getValueAtTime(1.5)"), "15\t30\t-6\n");
	EXPECT_EQ(Eval("vec:getValueAtTime(-0.5)"), "-5\t-10\t2\n");

	const KIVOAnimCurveVec& vec = *GlobalObject<KIVOAnimCurveVec>("vec");
	KIVOAttrOp delta;
	vec.GetDelta(delta, 0.9f, 1.1f);
	const QXMetaVec3D<float> change = delta.GetValue(QXMetaVec3D<float>(-1, -1, -1));
	EXPECT_NEAR(change.x, 2.0f, 1e-5f);
	EXPECT_NEAR(change.y, 4.0f, 1e-5f);
	EXPECT_NEAR(change.z, -0.8f, 1e-5f);

	// the value attribute drives a vector attribute through a link
	mContext.Run(
		"target = TestAttrNode.new() target:setAttrLink(TestAttrNode.ATTR_VEC, vec, KIVOAnimCurveVec.ATTR_VALUE)\n"
		"vec:setAttr(KIVOAnimCurveVec.ATTR_TIME, 0.5)\n");
	mContext.Step(0.0f);
	const QXMetaVec3D<float>& linked = GlobalObject<TestAttrNode>("target")->mVec;
	EXPECT_EQ(linked.x, 5.0f);
	EXPECT_EQ(linked.y, 10.0f);
	EXPECT_EQ(linked.z, -2.0f);

	// z left out is 0; the signature asks for x and y
	const std::string output = mContext.RunCaptured(
		"vec:setKey(2, 1, 7, 8)\n"
		"vec:setKey(2, 1, 7)\n"
		"print(vec:getValueAtTime(1))\n");
	EXPECT_NE(output.find("Param type mismatch"), std::string::npos) << output;
	EXPECT_EQ(output.substr(output.size() - 6), "7\t8\t0\n") << output;
}

TEST_F(VecQuatCurveTest, AnglesMakeRotationsAndReadBack) {
	struct Case {
		float angles[3];
		float q[4];
		float readBack[3];
	};
	const Case cases[] = {
		{{30, 20, 10}, {0.9437f, 0.1277f, 0.2685f, 0.1449f}, {30, 20, 10}},
		{{90, 0, 0}, {0.7071f, 0, 0.7071f, 0}, {90, 0, 0}},
		{{0, 45, 0}, {0.9239f, 0, 0, 0.3827f}, {0, 45, 0}},
		{{0, 0, 60}, {0.866f, 0.5f, 0, 0}, {0, 0, 60}},
		{{200, 0, 0}, {-0.1736f, 0, 0.9848f, 0}, {-160, 0, 0}},
		{{180, 0, 0}, {0, 0, 1, 0}, {180, 0, 0}},
	};
	for (const Case& c : cases) {
		const std::string what = std::to_string(c.angles[0]) + " " + std::to_string(c.angles[1]) + " " + std::to_string(c.angles[2]);
		KIVOAnimCurveQuat& quat = QuatCurve("{" + std::to_string(c.angles[0]) + ", " + std::to_string(c.angles[1]) + ", " +
			std::to_string(c.angles[2]) + "}");
		ExpectQuat(quat.GetSample(0), c.q[0], c.q[1], c.q[2], c.q[3], what);
		ExpectAngles(quat.GetValue(0.0f), c.readBack[0], c.readBack[1], c.readBack[2], what);
	}
	EXPECT_EQ(Eval("quat:getValueAtTime(0)"), "180\t0\t0\n");
}

// Keys at 0, 180 and 360 degrees about y: the rotation keeps turning the
// same way through the half turn and comes back to where it began.
TEST_F(VecQuatCurveTest, QuaternionCurveTurnsThroughAHalfTurn) {
	const KIVOAnimCurveQuat& quat = QuatCurve("{0, 0, 0}, {180, 0, 0}, {360, 0, 0}");
	const float expected[][2] = {{0.25f, 45}, {0.5f, 90}, {1.0f, 180}, {1.5f, -90}, {1.75f, -45}, {2.0f, 0}};
	for (const auto& e : expected) ExpectAngles(quat.GetValue(e[0]), e[1], 0, 0, "at " + std::to_string(e[0]));
	// the way is an arc, not a straight line: unit length halfway
	const QXQuaternion half = quat.GetValue(0.5f);
	EXPECT_NEAR(half.Dot(half), 1.0f, 1e-5f);
}

// Keys a full turn apart are q and -q, one rotation with no arc between
// them; keys that are nearly or exactly equal have none either. Every time
// between them answers numbers: the first key's rotation.
TEST_F(VecQuatCurveTest, QuaternionsGiveNumbersForEqualAndOppositeKeys) {
	const char* const pairs[] = {
		"{0, 0, 0}, {360, 0, 0}",
		"{30, 20, 10}, {390, 20, 10}",
		"{0, 0, 90}, {0, 0, 450}",
		"{30, 20, 10}, {30, 20, 10}",
		"{30, 20, 10}, {30.00001, 20, 10}",
		"{77.7, -33.3, 11.1}, {77.7, -33.3, 371.1}",
	};
	for (const char* pair : pairs) {
		const KIVOAnimCurveQuat& quat = QuatCurve(pair);
		const QXQuaternion first = quat.GetSample(0);
		for (float time : {0.001f, 0.25f, 0.5f, 0.999f}) {
			const QXQuaternion q = quat.GetValue(time);
			ASSERT_TRUE(std::isfinite(q.s) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) << pair << " at " << time;
			ExpectQuat(q, first.s, first.x, first.y, first.z, std::string(pair) + " at " + std::to_string(time));
		}
	}
	// exactly equal samples give the first one exactly
	const KIVOAnimCurveQuat& same = QuatCurve("{30, 20, 10}, {30, 20, 10}");
	const QXQuaternion q = same.GetValue(0.5f);
	EXPECT_EQ(q.s, same.GetSample(0).s);
	EXPECT_EQ(q.y, same.GetSample(0).y);
}

TEST_F(VecQuatCurveTest, EmptyCurvesAndSharedAttributeIds) {
	mContext.Run("quat = KIVOAnimCurveQuat.new() vec = KIVOAnimCurveVec.new() curve = KIVOAnimCurve.new()");
	const std::string output = mContext.RunCaptured(
		"print(quat:getValueAtTime(3))\n"
		"print(vec:getValueAtTime(3))\n"
		"vec:setKey(1, 0, 1, 2, 3) quat:setKey(1, 0, 1, 2, 3)\n"
		"print(KIVOAnimCurve.ATTR_TIME == KIVOAnimCurveVec.ATTR_TIME, KIVOAnimCurve.ATTR_TIME == KIVOAnimCurveQuat.ATTR_TIME,\n"
		"  KIVOAnimCurve.ATTR_VALUE == KIVOAnimCurveVec.ATTR_VALUE, KIVOAnimCurve.ATTR_VALUE == KIVOAnimCurveQuat.ATTR_VALUE,\n"
		"  KIVOAnimCurveQuat.APPEND, KIVOAnimCurveVec.MIRROR)\n");
	EXPECT_EQ(output.find("0\t0\t0\n0\t0\t0\n"), 0u) << output;
	const std::string sameIds = "true\ttrue\ttrue\ttrue\t3\t2\n";
	EXPECT_EQ(output.substr(output.size() - sameIds.size()), sameIds) << output;
	EXPECT_NE(output.find("Nothing reserved"), std::string::npos) << output;

	// the identity until the first update; after it, the zero value of no keys
	const KIVOAnimCurveQuat& quat = *GlobalObject<KIVOAnimCurveQuat>("quat");
	ExpectQuat(quat.GetCurrentValue(), 1, 0, 0, 0, "new");
	mContext.Run("quat:scheduleUpdate()");
	mContext.Step(0.0f);
	ExpectQuat(quat.GetCurrentValue(), 0, 0, 0, 0, "updated");
	KIVOAttrOp value;
	quat.GetValue(value, 1.0f);
	QXQuaternion fallback;
	fallback.Ident();
	ExpectQuat(value.GetValue(fallback), 0, 0, 0, 0, "no keys");
}
