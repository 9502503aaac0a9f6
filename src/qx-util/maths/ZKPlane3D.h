#ifndef ZK_PLANE3D_H
#define ZK_PLANE3D_H

#include "qx-util/maths/QXMetaVec3D.h"

// Plane as a unit normal and a distance: p lies on it when normal . p + distance = 0.
class ZKPlane3D {
public:
	QXMetaVec3D<float> normal;
	float distance;

	// Normal (p1 - p0) x (p2 - p0), normalised without a zero check: the
	// callers pass the corners of a real face.
	void Init(const QXMetaVec3D<float>& p0, const QXMetaVec3D<float>& p1, const QXMetaVec3D<float>& p2);
};

#endif
