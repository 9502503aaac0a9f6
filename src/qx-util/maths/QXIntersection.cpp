/*
 * Tests a ray or a plane against an axis-aligned box. RayHitsBox passes one shared parameter
 * interval through ClipSlab for x, y and z in turn, so each axis narrows what the previous one
 * left, and an empty interval is a miss. BoxSideOfPlane reduces the box to its centre and its
 * reach along the plane normal.
 */
#include "qx-util/maths/QXIntersection.h"

#include "qx-util/maths/QXDistance.h"

#include <cfloat>
#include <cmath>

bool QXIntersection::ClipSlab(float lo, float hi, float origin, float direction, float& tMin, float& tMax) {
	if ((direction < 0.00001f) && (direction > -0.00001f)) {
		return (lo <= origin) && (origin <= hi);
	}

	float t1 = (lo - origin) / direction;
	float t2 = (hi - origin) / direction;
	// With a negative direction the ray meets hi first: slab 2 to 4, origin 5, direction -1 gives
	// 3 and 1, swapped to 1 and 3.
	if (t1 > t2) {
		float held = t1;
		t1 = t2;
		t2 = held;
	}
	if ((t2 < tMin) || (t1 > tMax)) return false;

	tMin = (t1 > tMin) ? t1 : tMin;
	tMax = (t2 < tMax) ? t2 : tMax;
	return tMax >= tMin;
}

int QXIntersection::RayHitsBox(const QXBox& box, const QXMetaVec3D<float>& origin, const QXMetaVec3D<float>& direction, float& t) {
	// Starting at 0 rejects boxes that lie wholly behind the origin.
	float tMin = 0.0f;
	float tMax = FLT_MAX;
	if (!ClipSlab(box.min.x, box.max.x, origin.x, direction.x, tMin, tMax)) return 1;
	if (!ClipSlab(box.min.y, box.max.y, origin.y, direction.y, tMin, tMax)) return 1;
	if (!ClipSlab(box.min.z, box.max.z, origin.z, direction.z, tMin, tMax)) return 1;
	t = (tMin < tMax) ? tMin : tMax;
	return 0;
}

int QXIntersection::BoxSideOfPlane(const QXBox& box, const ZKPlane3D& plane) {
	QXMetaVec3D<float> half = box.max;
	half.Sub(box.min);
	half.Scale(0.5f);

	const QXMetaVec3D<float>& n = plane.normal;
	// Absolute values add up the half extents whatever the normal's signs, giving the distance
	// from the centre to the farthest corner along a unit normal.
	float radius = std::fabs(half.x * n.x) + std::fabs(half.y * n.y) + std::fabs(half.z * n.z);

	QXMetaVec3D<float> center = box.min;
	center.Add(half);
	float distance = QXDistance::PointToPlane(center, plane);

	if (distance > radius) return 1;
	if (distance < -radius) return -1;
	return 0;
}
