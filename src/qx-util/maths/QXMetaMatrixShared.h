#ifndef QX_META_MATRIX_SHARED_H
#define QX_META_MATRIX_SHARED_H

#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec2D.h"
#include "qx-util/maths/QXMetaVec3D.h"

// What the affine and the 4x4 matrix do alike, written once for both.
namespace QXMetaMatrixShared {

// this first, then matrix; through a temporary, so matrix may be target itself.
template <typename MATRIX>
void Append(MATRIX& target, const MATRIX& matrix) {
	MATRIX product;
	product.Multiply(target, matrix);
	target.Init(product);
}

// matrix first, then this; through a temporary as well.
template <typename MATRIX>
void Prepend(MATRIX& target, const MATRIX& matrix) {
	MATRIX product;
	product.Multiply(matrix, target);
	target.Init(product);
}

// The rectangle becomes the blessed bounds of its four corners carried
// through the matrix as 2D points.
template <typename MATRIX, typename TYPE>
void TransformRect(const MATRIX& matrix, QXMetaRect<TYPE>& rect) {
	QXMetaVec2D<TYPE> corners[4] = {
		QXMetaVec2D<TYPE>(rect.xMin, rect.yMin),
		QXMetaVec2D<TYPE>(rect.xMax, rect.yMin),
		QXMetaVec2D<TYPE>(rect.xMax, rect.yMax),
		QXMetaVec2D<TYPE>(rect.xMin, rect.yMax),
	};
	for (QXMetaVec2D<TYPE>& corner : corners) matrix.Transform(corner);
	rect.Init(corners[0]);
	for (int i = 1; i < 4; ++i) rect.Grow(corners[i]);
	rect.Bless();
}

// Lengths of the first three columns (rows 0-2) of a column-major matrix.
template <typename TYPE>
QXMetaVec3D<TYPE> ColumnLengths(const TYPE* elements, int columnStride) {
	QXMetaVec3D<TYPE> lengths;
	TYPE* out[3] = {&lengths.x, &lengths.y, &lengths.z};
	for (int column = 0; column < 3; ++column) {
		const TYPE* base = elements + (column * columnStride);
		*out[column] = QXMetaVec3D<TYPE>(base[0], base[1], base[2]).Length();
	}
	return lengths;
}

} // namespace QXMetaMatrixShared

#endif
