/*
 * Turns an axis-aligned box into its min corner and three edge vectors, then carries all four
 * through a matrix in place.
 */
#include "qx-util/maths/QXPrism.h"

#include "qx-util/maths/QXBox.h"

void QXPrism::Init(const QXBox& box) {
	origin = box.min;
	xAxis.Init(box.max.x - box.min.x, 0.0f, 0.0f);
	yAxis.Init(0.0f, box.max.y - box.min.y, 0.0f);
	zAxis.Init(0.0f, 0.0f, box.max.z - box.min.z);
}

void QXPrism::Transform(const QXMetaAffine3D<float>& matrix) {
	matrix.Transform(origin);
	matrix.TransformVec(xAxis);
	matrix.TransformVec(yAxis);
	matrix.TransformVec(zAxis);
}
