#ifndef QX_DISTANCE_H
#define QX_DISTANCE_H

#include "qx-util/maths/QXMetaVec3D.h"
#include "qx-util/maths/ZKPlane3D.h"

// Distances that snap to exactly 0 within a millionth, so points computed
// onto a plane or a corner test as lying on it.
class QXDistance {
public:
	static float PointToPlane(const QXMetaVec3D<float>& point, const ZKPlane3D& plane);
	static float PointToPoint(const QXMetaVec3D<float>& a, const QXMetaVec3D<float>& b);
};

#endif
