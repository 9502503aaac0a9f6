#include "qx-util/maths/QXQuaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

QXQuaternion Quat(float s, float x, float y, float z) {
	QXQuaternion q;
	q.Init(s, x, y, z);
	return q;
}

void ExpectQuat(const QXQuaternion& q, float s, float x, float y, float z, float tolerance = 1e-6f) {
	EXPECT_NEAR(q.s, s, tolerance);
	EXPECT_NEAR(q.x, x, tolerance);
	EXPECT_NEAR(q.y, y, tolerance);
	EXPECT_NEAR(q.z, z, tolerance);
}

const double RADIANS_PER_DEGREE = 3.141592653589793 / 180.0;

} // namespace

TEST(Quaternion, SetEulerWorkedValues) {
	QXQuaternion q;
	q.SetEuler(0.0f, 0.0f, 0.0f);
	ExpectQuat(q, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);

	// the first angle turns about y, the second about z, the third about x
	const float c15 = static_cast<float>(cos(15.0 * RADIANS_PER_DEGREE));
	const float s15 = static_cast<float>(sin(15.0 * RADIANS_PER_DEGREE));
	q.SetEuler(30.0f, 0.0f, 0.0f);
	ExpectQuat(q, c15, 0.0f, s15, 0.0f);
	q.SetEuler(0.0f, 30.0f, 0.0f);
	ExpectQuat(q, c15, 0.0f, 0.0f, s15);
	q.SetEuler(0.0f, 0.0f, 30.0f);
	ExpectQuat(q, c15, s15, 0.0f, 0.0f);

	// composites: the product of the single turns in y, z, x order
	const float h = static_cast<float>(sqrt(0.5));
	q.SetEuler(90.0f, 90.0f, 0.0f);
	ExpectQuat(q, 0.5f, 0.5f, 0.5f, 0.5f);
	q.SetEuler(90.0f, 0.0f, 90.0f);
	ExpectQuat(q, 0.5f, 0.5f, 0.5f, -0.5f);
	q.SetEuler(0.0f, 0.0f, 90.0f);
	ExpectQuat(q, h, h, 0.0f, 0.0f);
}

TEST(Quaternion, GetEulerDegreesInvertsSetEuler) {
	struct Case {
		float a1, a2, a3;
	};
	const Case cases[] = {
		{0.0f, 0.0f, 0.0f},
		{30.0f, 20.0f, 10.0f},
		{-45.0f, 60.0f, -120.0f},
		{170.0f, -80.0f, 45.0f},
		{0.0f, 0.0f, 90.0f},
		{-179.0f, 1.0f, 179.0f},
	};
	for (const Case& c : cases) {
		QXQuaternion q;
		q.SetEuler(c.a1, c.a2, c.a3);
		float a1 = 0.0f;
		float a2 = 0.0f;
		float a3 = 0.0f;
		q.GetEulerDegrees(a1, a2, a3);
		SCOPED_TRACE(testing::Message() << c.a1 << ", " << c.a2 << ", " << c.a3);
		EXPECT_NEAR(a1, c.a1, 2e-3f);
		EXPECT_NEAR(a2, c.a2, 2e-3f);
		EXPECT_NEAR(a3, c.a3, 2e-3f);
	}
}

TEST(Quaternion, GetEulerDegreesClampsPastThePole) {
	// the float just above the square root of one half: 2 (s z + x y) rounds
	// above 1, where asin has no answer
	QXQuaternion q = Quat(0.70710683f, 0.0f, 0.0f, 0.70710683f);
	float a1 = 1.0f;
	float a2 = 0.0f;
	float a3 = 1.0f;
	q.GetEulerDegrees(a1, a2, a3);
	EXPECT_EQ(a2, 90.0f);
	EXPECT_EQ(a1, 0.0f);
	EXPECT_EQ(a3, 0.0f);

	QXQuaternion zero = Quat(0.0f, 0.0f, 0.0f, 0.0f);
	zero.GetEulerDegrees(a1, a2, a3);
	EXPECT_EQ(a1, 0.0f);
	EXPECT_EQ(a2, 0.0f);
	EXPECT_EQ(a3, 0.0f);
}

TEST(Quaternion, SphericalLerpOfEqualQuaternionsIsTheFirst) {
	QXQuaternion q;
	q.SetEuler(10.0f, 20.0f, 30.0f);
	for (float t : {0.0f, 0.3f, 1.0f, 2.0f}) {
		QXQuaternion result = Quat(9.0f, 9.0f, 9.0f, 9.0f);
		result.SphericalLerp(q, q, t);
		ExpectQuat(result, q.s, q.x, q.y, q.z, 0.0f);
	}
}

TEST(Quaternion, SphericalLerpFollowsTheGivenArcWithoutRenormalising) {
	QXQuaternion identity;
	identity.Ident();

	QXQuaternion quarterTurn;
	quarterTurn.SetEuler(0.0f, 90.0f, 0.0f);
	QXQuaternion half;
	half.SphericalLerp(identity, quarterTurn, 0.5f);
	ExpectQuat(half, static_cast<float>(cos(22.5 * RADIANS_PER_DEGREE)), 0.0f, 0.0f,
		static_cast<float>(sin(22.5 * RADIANS_PER_DEGREE)));

	// negative dot product: no flip to the shorter arc
	QXQuaternion wide = Quat(static_cast<float>(cos(100.0 * RADIANS_PER_DEGREE)), 0.0f, 0.0f,
		static_cast<float>(sin(100.0 * RADIANS_PER_DEGREE)));
	QXQuaternion middle;
	middle.SphericalLerp(identity, wide, 0.5f);
	ExpectQuat(middle, static_cast<float>(cos(50.0 * RADIANS_PER_DEGREE)), 0.0f, 0.0f,
		static_cast<float>(sin(50.0 * RADIANS_PER_DEGREE)), 1e-5f);

	QXQuaternion longS = Quat(2.0f, 0.0f, 0.0f, 0.0f);
	QXQuaternion longZ = Quat(0.0f, 0.0f, 0.0f, 2.0f);
	QXQuaternion between;
	between.SphericalLerp(Quat(1.0f, 0.0f, 0.0f, 0.0f), Quat(0.0f, 0.0f, 0.0f, 1.0f), 0.5f);
	QXQuaternion scaled;
	scaled.SphericalLerp(longS, longZ, 0.5f);  // dot 0: same angle, twice the length
	ExpectQuat(scaled, 2.0f * between.s, 0.0f, 0.0f, 2.0f * between.z, 1e-6f);
}

// Keys a full turn apart are one rotation: the result stays on the first key
// instead of the NaN (dot rounded below -1) or zero quaternion (dot exactly -1)
// of a degenerate arc.
TEST(Quaternion, SphericalLerpOfOppositeKeysStaysOnTheFirst) {
	QXQuaternion yaw8;
	yaw8.SetEuler(8.0f, 0.0f, 0.0f);
	QXQuaternion yaw368;
	yaw368.SetEuler(368.0f, 0.0f, 0.0f);
	ASSERT_LT(yaw8.Dot(yaw368), -1.0f) << "fixture: the rounded dot lies below -1";
	QXQuaternion negated = yaw8;
	negated.Scale(-1.0f);

	const QXQuaternion* farKeys[] = { &yaw368, &negated };
	for (const QXQuaternion* farKey : farKeys) {
		for (float t : { 0.0f, 0.25f, 0.5f, 1.0f }) {
			SCOPED_TRACE(testing::Message() << "far key s " << farKey->s << " at t " << t);
			QXQuaternion result;
			result.SphericalLerp(yaw8, *farKey, t);
			ExpectQuat(result, yaw8.s, yaw8.x, yaw8.y, yaw8.z, 1e-6f);
		}
	}
}

TEST(Quaternion, ComponentArithmetic) {
	QXQuaternion q = Quat(1.0f, 2.0f, 3.0f, 4.0f);
	QXQuaternion sum = q + Quat(1.0f, 1.0f, 1.0f, 1.0f);
	ExpectQuat(sum, 2.0f, 3.0f, 4.0f, 5.0f, 0.0f);
	sum.Sub(q);
	sum.Scale(3.0f);
	ExpectQuat(sum, 3.0f, 3.0f, 3.0f, 3.0f, 0.0f);
	EXPECT_EQ(q.Dot(Quat(1.0f, 1.0f, 1.0f, 1.0f)), 10.0f);
}
