/*
 * Passes each raw distance through one shared snap before returning it.
 */
#include "qx-util/maths/QXDistance.h"

namespace {

float SnapToZero(float value) {
	return ((value < 0.000001f) && (value > -0.000001f)) ? 0.0f : value;
}

} // namespace

// Negative behind the plane; a true length only with a unit normal.
float QXDistance::PointToPlane(const QXMetaVec3D<float>& point, const ZKPlane3D& plane) {
	return SnapToZero(plane.normal.Dot(point) + plane.distance);
}

float QXDistance::PointToPoint(const QXMetaVec3D<float>& a, const QXMetaVec3D<float>& b) {
	return SnapToZero(a.Dist(b));
}
