/*
 * Builds a plane from three points; swapping p1 and p2 flips the normal to the other side.
 */
#include "qx-util/maths/ZKPlane3D.h"

void ZKPlane3D::Init(const QXMetaVec3D<float>& p0, const QXMetaVec3D<float>& p1, const QXMetaVec3D<float>& p2) {
	QXMetaVec3D<float> edge1 = p1;
	edge1.Sub(p0);
	QXMetaVec3D<float> edge2 = p2;
	edge2.Sub(p0);
	edge1.Cross(edge2);
	edge1.Norm();
	normal = edge1;
	distance = -normal.Dot(p0);
}
