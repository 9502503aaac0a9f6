#include "qx-util/maths/QXQuaternion.h"

#include "qx-util/maths/QXAngleMath.h"

#include <cmath>

namespace {

const double DEGREES_PER_RADIAN = 57.29577951308232;

// Near-zero terms are flushed so that the angles of an unrotated axis come
// out as exact zeros rather than +-180 from a sign of noise.
float FlushTiny(float value) {
	return ((value < 0.00001f) && (value > -0.00001f)) ? 0.0f : value;
}

float DegreesOf(double radians) { return static_cast<float>(radians * DEGREES_PER_RADIAN); }

} // namespace

void QXQuaternion::SetEuler(float a1, float a2, float a3) {
	float half1 = (a1 * 0.0174532924f) / 2.0f;
	float half2 = (a2 * 0.0174532924f) / 2.0f;
	float half3 = (a3 * 0.0174532924f) / 2.0f;

	float c1 = QXAngleMath::Cosine(half1);
	float c2 = QXAngleMath::Cosine(half2);
	float c3 = QXAngleMath::Cosine(half3);
	float s1 = QXAngleMath::Sine(half1);
	float s2 = QXAngleMath::Sine(half2);
	float s3 = QXAngleMath::Sine(half3);

	s = (c1 * c2 * c3) - (s1 * s2 * s3);
	x = (s1 * s2 * c3) + (c1 * c2 * s3);
	y = (s1 * c2 * c3) + (c1 * s2 * s3);
	z = (c1 * s2 * c3) - (s1 * c2 * s3);
}

void QXQuaternion::GetEulerDegrees(float& out1, float& out2, float& out3) const {
	float p = 2.0f * ((s * z) + (x * y));
	// rounding can push p past 1, where asin has no answer
	if (p > 1.0f) p = 1.0f;
	if (p < -1.0f) p = -1.0f;

	float a = FlushTiny(2.0f * ((s * x) - (y * z)));
	float b = FlushTiny(1.0f - (2.0f * ((x * x) + (z * z))));
	float c = FlushTiny(2.0f * ((s * y) - (x * z)));
	float d = FlushTiny(1.0f - (2.0f * ((y * y) + (z * z))));

	out1 = DegreesOf(atan2(static_cast<double>(c), static_cast<double>(d)));
	out2 = DegreesOf(asin(static_cast<double>(p)));
	out3 = DegreesOf(atan2(static_cast<double>(a), static_cast<double>(b)));
}

void QXQuaternion::SphericalLerp(QXQuaternion q0, QXQuaternion q1, float t) {
	// rounding can push the dot of unit keys past +-1, where acos has no answer
	float d = q0.Dot(q1);
	if (d > 1.0f) d = 1.0f;
	if (d < -1.0f) d = -1.0f;

	float angle = static_cast<float>(acos(static_cast<double>(d)));
	// Opposite keys (q and -q, a full turn apart) are one rotation and the arc
	// between them has no axis (sin(angle) is 0): take the short way, which is
	// to stay, as for equal keys. Other arcs stay as given.
	const float opposite = static_cast<float>(3.141592653589793 - 0.001);
	if (((angle < 0.001f) && (angle > -0.001f)) || (angle > opposite)) {
		*this = q0;
		return;
	}

	q0.Scale(static_cast<float>(sin(static_cast<double>(angle * (1.0f - t)))));
	q1.Scale(static_cast<float>(sin(static_cast<double>(angle * t))));
	QXQuaternion sum = q0 + q1;
	sum.Scale(static_cast<float>(1.0 / sin(static_cast<double>(angle))));
	*this = sum;
}
