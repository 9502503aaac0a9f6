#ifndef QX_INTERSECTION_H
#define QX_INTERSECTION_H

#include "qx-util/maths/QXBox.h"
#include "qx-util/maths/QXMetaVec3D.h"
#include "qx-util/maths/ZKPlane3D.h"

// Ray and plane tests against boxes, for picking and culling.
class QXIntersection {
public:
	// Narrows a ray's parameter interval [tMin, tMax] to one axis slab [lo, hi].
	// A ray (nearly) parallel to the slab keeps its interval and passes only
	// when its origin lies inside the slab.
	static bool ClipSlab(float lo, float hi, float origin, float direction, float& tMin, float& tMax);

	// 0 on a hit, with t the parameter where the ray enters (0 from inside);
	// 1 on a miss, leaving t alone.
	static int RayHitsBox(const QXBox& box, const QXMetaVec3D<float>& origin, const QXMetaVec3D<float>& direction, float& t);

	// 1: entirely on the positive side; -1: entirely on the negative side; 0: cut.
	static int BoxSideOfPlane(const QXBox& box, const ZKPlane3D& plane);
};

#endif
