#ifndef QX_QUAD_H
#define QX_QUAD_H

#include "qx-util/maths/QXMetaAffine3D.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec2D.h"

// Four 2D corners of a sprite, possibly rotated or sheared.
class QXQuad {
public:
	QXMetaVec2D<float> corners[4];

	// Corners (x0, y1), (x1, y1), (x1, y0), (x0, y0), in that order.
	void Init(float x0, float y0, float x1, float y1);
	void Init(const QXMetaRect<float>& rect);

	// Each corner through the matrix's 2D part.
	void Transform(const QXMetaAffine3D<float>& matrix);

	QXMetaRect<float> GetBounds() const;

	// Accepts both windings: inside when the point sees every edge turn the
	// same way. A point exactly on an edge is outside of an anticlockwise quad
	// and inside of a clockwise one.
	bool Contains(float x, float y) const;
};

#endif
