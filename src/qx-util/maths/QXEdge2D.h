#ifndef QX_EDGE_2D_H
#define QX_EDGE_2D_H

#include "qx-util/maths/QXMetaVec2D.h"

// A 2D line segment by its two end points. Plain record: default
// construction leaves both unset.
struct QXEdge2D {
	QXMetaVec2D<float> mV0;
	QXMetaVec2D<float> mV1;
};

#endif
