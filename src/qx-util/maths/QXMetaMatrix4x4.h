/*
 * Builds, combines, inverts and applies 4x4 transforms. The builders such as Translate, Ortho and
 * Perspective overwrite every element, so transforms are combined afterwards through Append or
 * Prepend, which go through a temporary and Multiply in the shared helpers. Transform on 2D and 3D
 * points drops the resulting w, while Project divides by it, which is what a perspective matrix
 * needs. The elements are unset until a builder, Init, Multiply or Inverse has filled them.
 */
#ifndef QX_META_MATRIX4X4_H
#define QX_META_MATRIX4X4_H

#include "qx-util/maths/QXMetaAffine3D.h"
#include "qx-util/maths/QXMetaMatrixShared.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec2D.h"
#include "qx-util/maths/QXMetaVec3D.h"
#include "qx-util/maths/QXMetaVec4D.h"

#include <cstring>

// 4x4 matrix for views and projections. Column-major, column vectors:
// element (column c, row r) is m[c * 4 + r]; the translation sits in 12-14.
template <typename TYPE>
class QXMetaMatrix4x4 {
public:
	enum {
		C0_R0 = 0, C0_R1, C0_R2, C0_R3,
		C1_R0, C1_R1, C1_R2, C1_R3,
		C2_R0, C2_R1, C2_R2, C2_R3,
		C3_R0, C3_R1, C3_R2, C3_R3,
		SIZE
	};

	TYPE m[SIZE];

	void Ident() {
		Zero();
		m[C0_R0] = 1;
		m[C1_R1] = 1;
		m[C2_R2] = 1;
		m[C3_R3] = 1;
	}

	void Init(const QXMetaMatrix4x4& matrix) {
		for (int i = 0; i < SIZE; ++i) m[i] = matrix.m[i];
	}

	// Widens the stride from three to four elements per column and adds the bottom row (0, 0, 0,
	// 1) that the affine only implies. The y translation, for instance, moves from affine.m[10] to
	// m[13].
	void Init(const QXMetaAffine3D<TYPE>& affine) {
		for (int column = 0; column < 4; ++column) {
			for (int row = 0; row < 3; ++row) {
				m[(column * 4) + row] = affine.m[(column * 3) + row];
			}
			m[(column * 4) + 3] = 0;
		}
		m[C3_R3] = 1;
	}

	// Replaces the whole matrix; to move an existing transform, build a second matrix and Append
	// it.
	void Translate(TYPE x, TYPE y, TYPE z) {
		Ident();
		m[C3_R0] = x;
		m[C3_R1] = y;
		m[C3_R2] = z;
	}

	void Scale(TYPE x, TYPE y, TYPE z) {
		Ident();
		m[C0_R0] = x;
		m[C1_R1] = y;
		m[C2_R2] = z;
	}

	// The angle is in radians. A positive angle turns the x axis towards the y axis: a quarter
	// turn carries (1, 0) to (0, 1), within rounding.
	void RotateZ(TYPE angle) {
		TYPE cosine = QXAngleMath::Cosine(angle);
		TYPE sine = QXAngleMath::Sine(angle);
		Zero();
		m[C0_R0] = cosine;
		m[C0_R1] = sine;
		m[C1_R0] = -sine;
		m[C1_R1] = cosine;
		m[C2_R2] = 1;
		m[C3_R3] = 1;
	}

	// The scales are taken as given, not derived from a width and height.
	void Ortho(TYPE xScale, TYPE yScale, TYPE zNear, TYPE zFar) {
		Zero();
		m[C0_R0] = xScale;
		m[C1_R1] = yScale;
		// Maps z = -zNear to -1 and z = -zFar to 1. With planes 1 and 3 the two terms are -1 and
		// -2, so z = -1 gives -1 and z = -3 gives 1. The planes must differ, or both terms divide
		// by zero.
		m[C2_R2] = -2 / (zFar - zNear);
		m[C3_R2] = -(zFar + zNear) / (zFar - zNear);
		m[C3_R3] = 1;
	}

	void Perspective(TYPE xScale, TYPE yScale, TYPE zNear, TYPE zFar) {
		Zero();
		m[C0_R0] = xScale;
		m[C1_R1] = yScale;
		m[C2_R2] = (zFar + zNear) / (zNear - zFar);
		// Makes the resulting w equal to -z, with m[C3_R3] left at 0 by Zero. With planes 1 and 3
		// the depth terms are -2 and -3: z = -1 gives -1 over w 1, and z = -3 gives 3 over w 3, so
		// depth runs from -1 to 1 only after the division.
		m[C2_R3] = -1;
		m[C3_R2] = (2 * zNear * zFar) / (zNear - zFar);
	}

	// this = the transform that applies first, then second (second * first).
	// Written element by element: this must be neither argument.
	void Multiply(const QXMetaMatrix4x4& first, const QXMetaMatrix4x4& second) {
		for (int column = 0; column < 4; ++column) {
			for (int row = 0; row < 4; ++row) {
				TYPE sum = 0;
				for (int k = 0; k < 4; ++k) {
					// Each column of first is carried through second, so first acts on a point
					// before second does. Both are read again after elements of m have been
					// written, which is why neither may be this matrix.
					sum += second.m[(k * 4) + row] * first.m[(column * 4) + k];
				}
				m[(column * 4) + row] = sum;
			}
		}
	}

	// this first, then matrix.
	void Append(const QXMetaMatrix4x4& matrix) {
		QXMetaMatrixShared::Append(*this, matrix);
	}

	// matrix first, then this.
	void Prepend(const QXMetaMatrix4x4& matrix) {
		QXMetaMatrixShared::Prepend(*this, matrix);
	}

	// Full inverse by cofactors. A singular argument is copied and false
	// returned, so the target always holds a usable matrix.
	bool Inverse(const QXMetaMatrix4x4& matrix) {
		const TYPE* a = matrix.m;
		TYPE inverse[SIZE];

		// These are the cofactors already in transposed place, not yet divided by the determinant.
		// They gather in a local array because matrix may be this one, and because a singular
		// argument still has to be copied unchanged.
		inverse[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15]
			+ a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
		inverse[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15]
			- a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
		inverse[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15]
			+ a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
		inverse[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14]
			- a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
		inverse[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15]
			- a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
		inverse[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15]
			+ a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
		inverse[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15]
			- a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
		inverse[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14]
			+ a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
		inverse[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15]
			+ a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
		inverse[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15]
			- a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
		inverse[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15]
			+ a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
		inverse[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14]
			- a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
		inverse[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11]
			- a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
		inverse[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11]
			+ a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
		inverse[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11]
			- a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
		inverse[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10]
			+ a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

		// Row 0 of the undivided inverse times column 0 of the matrix is the determinant, so no
		// further minors are needed. For a diagonal of 2, 2, 2, 1, inverse[0] is 4 and det is 8;
		// scaling by 1/8 then gives 0.5.
		TYPE det = (a[0] * inverse[0]) + (a[1] * inverse[4]) + (a[2] * inverse[8]) + (a[3] * inverse[12]);
		// Only an exact zero counts as singular; a tiny determinant is still inverted and yields
		// very large elements.
		if (det == 0) {
			Init(matrix);
			return false;
		}
		TYPE invDet = 1 / det;
		for (int i = 0; i < SIZE; ++i) m[i] = inverse[i] * invDet;
		return true;
	}

	// In place; a singular matrix is left as it was.
	bool Inverse() {
		QXMetaMatrix4x4 original;
		original.Init(*this);
		return Inverse(original);
	}

	// (x, y, 0, 1) without perspective division.
	void Transform(QXMetaVec2D<TYPE>& point) const {
		// Both results are computed before point is written, since each needs the old x and y.
		TYPE x = (m[C0_R0] * point.x) + (m[C1_R0] * point.y) + m[C3_R0];
		TYPE y = (m[C0_R1] * point.x) + (m[C1_R1] * point.y) + m[C3_R1];
		point.Init(x, y);
	}

	// (x, y, z, 1) without perspective division.
	void Transform(QXMetaVec3D<TYPE>& point) const {
		// The bottom row is ignored, so under a perspective matrix this gives the undivided
		// values; Project completes them.
		TYPE x = (m[C0_R0] * point.x) + (m[C1_R0] * point.y) + (m[C2_R0] * point.z) + m[C3_R0];
		TYPE y = (m[C0_R1] * point.x) + (m[C1_R1] * point.y) + (m[C2_R1] * point.z) + m[C3_R1];
		TYPE z = (m[C0_R2] * point.x) + (m[C1_R2] * point.y) + (m[C2_R2] * point.z) + m[C3_R2];
		point.Init(x, y, z);
	}

	void Transform(QXMetaVec4D<TYPE>& vec) const {
		TYPE x = (m[C0_R0] * vec.x) + (m[C1_R0] * vec.y) + (m[C2_R0] * vec.z) + (m[C3_R0] * vec.w);
		TYPE y = (m[C0_R1] * vec.x) + (m[C1_R1] * vec.y) + (m[C2_R1] * vec.z) + (m[C3_R1] * vec.w);
		TYPE z = (m[C0_R2] * vec.x) + (m[C1_R2] * vec.y) + (m[C2_R2] * vec.z) + (m[C3_R2] * vec.w);
		TYPE w = (m[C0_R3] * vec.x) + (m[C1_R3] * vec.y) + (m[C2_R3] * vec.z) + (m[C3_R3] * vec.w);
		vec = QXMetaVec4D<TYPE>(x, y, z, w);
	}

	// Leaves out the translation column, so directions and offsets turn and scale but do not move.
	void TransformVec(QXMetaVec2D<TYPE>& vec) const {
		TYPE x = (m[C0_R0] * vec.x) + (m[C1_R0] * vec.y);
		TYPE y = (m[C0_R1] * vec.x) + (m[C1_R1] * vec.y);
		vec.Init(x, y);
	}

	void TransformQuad(QXMetaVec2D<TYPE>* quad) const {
		for (int i = 0; i < 4; ++i) Transform(quad[i]);
	}

	// Quad must point to four elements. Their w is transformed and kept, so a division can still
	// follow.
	void TransformQuad(QXMetaVec4D<TYPE>* quad) const {
		for (int i = 0; i < 4; ++i) Transform(quad[i]);
	}

	// The rectangle becomes the blessed bounds of its four transformed corners.
	void Transform(QXMetaRect<TYPE>& rect) const {
		QXMetaMatrixShared::TransformRect(*this, rect);
	}

	// Divides by w without a zero check; points on the eye plane are the caller's to avoid.
	void Project(QXMetaVec3D<TYPE>& point) const {
		// Must come before Transform, which overwrites the x, y and z that w is computed from.
		TYPE w = (m[C0_R3] * point.x) + (m[C1_R3] * point.y) + (m[C2_R3] * point.z) + m[C3_R3];
		Transform(point);
		point.x /= w;
		point.y /= w;
		point.z /= w;
	}

	void Project(QXMetaVec4D<TYPE>& vec) const {
		Transform(vec);
		vec.x /= vec.w;
		vec.y /= vec.w;
		vec.z /= vec.w;
		// Comes last because the three divisions above need the original w; it leaves w at 1 for
		// any finite nonzero w.
		vec.w /= vec.w;
	}

	// Compares values exactly, without a tolerance: a rotation that is off by rounding is not the
	// identity, but -0.0 passes as 0, unlike in IsSame.
	bool IsIdent() const {
		QXMetaMatrix4x4 identity;
		identity.Ident();
		for (int i = 0; i < SIZE; ++i) {
			if (m[i] != identity.m[i]) return false;
		}
		return true;
	}

	// Byte-wise, so 0.0 and -0.0 differ: callers use it to skip redundant uploads.
	bool IsSame(const QXMetaMatrix4x4& matrix) const { return memcmp(m, matrix.m, sizeof(m)) == 0; }

	void GetTranslation(QXMetaVec3D<TYPE>& translation) const {
		translation.Init(m[C3_R0], m[C3_R1], m[C3_R2]);
	}

	// Lengths carry no sign, so a mirroring scale of -2 reads as 2. The stride of 4 steps over the
	// bottom row, which is not counted.
	QXMetaVec3D<TYPE> GetStretch() const {
		return QXMetaMatrixShared::ColumnLengths(m, 4);
	}

private:
	void Zero() {
		for (int i = 0; i < SIZE; ++i) m[i] = 0;
	}
};

#endif
