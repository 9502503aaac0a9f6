#ifndef QX_PRISM_H
#define QX_PRISM_H

#include "qx-util/maths/QXMetaAffine3D.h"
#include "qx-util/maths/QXMetaVec3D.h"

class QXBox;

// A box as an origin and three edge vectors, so that it stays exact when
// carried through a matrix that rotates or shears it.
class QXPrism {
public:
	QXMetaVec3D<float> origin;
	QXMetaVec3D<float> xAxis;
	QXMetaVec3D<float> yAxis;
	QXMetaVec3D<float> zAxis;

	void Init(const QXBox& box);

	// The origin moves as a point, the edges turn as vectors.
	void Transform(const QXMetaAffine3D<float>& matrix);
};

#endif
