/*
 * Holds a sprite's outline as four corners, moves them through a matrix in place, and answers
 * bounds and hit tests from wherever they now stand.
 */
#include "qx-util/maths/QXQuad.h"

void QXQuad::Init(float x0, float y0, float x1, float y1) {
	corners[0].Init(x0, y1);
	corners[1].Init(x1, y1);
	corners[2].Init(x1, y0);
	corners[3].Init(x0, y0);
}

void QXQuad::Init(const QXMetaRect<float>& rect) {
	Init(rect.xMin, rect.yMin, rect.xMax, rect.yMax);
}

void QXQuad::Transform(const QXMetaAffine3D<float>& matrix) {
	for (QXMetaVec2D<float>& corner : corners) matrix.Transform(corner);
}

QXMetaRect<float> QXQuad::GetBounds() const {
	QXMetaRect<float> bounds;
	// Starting from a real corner keeps the origin out of the bounds when the quad lies away from
	// it.
	bounds.Init(corners[0]);
	for (int i = 1; i < 4; ++i) bounds.Grow(corners[i]);
	return bounds;
}

bool QXQuad::Contains(float x, float y) const {
	const QXMetaVec2D<float> point(x, y);
	QXMetaVec2D<float> toCorner[4];
	for (int i = 0; i < 4; ++i) toCorner[i] = corners[i] - point;

	int positive = 0;
	for (int i = 0; i < 4; ++i) {
		// A zero cross product counts as not positive.
		if (toCorner[i].Cross(toCorner[(i + 1) % 4]) > 0.0f) ++positive;
	}
	return (positive == 4) || (positive == 0);
}
