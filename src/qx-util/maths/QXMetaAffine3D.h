#ifndef QX_META_AFFINE3D_H
#define QX_META_AFFINE3D_H

#include "qx-util/maths/QXAngleMath.h"
#include "qx-util/maths/QXMetaMatrixShared.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec2D.h"
#include "qx-util/maths/QXMetaVec3D.h"

#include <cmath>

template <typename TYPE>
class QXMetaMatrix4x4;

// 3x4 affine transform. Column-major, column vectors (p' = M p): element
// (column c, row r) is m[c * 3 + r]; column 3 is the translation and the
// bottom row (0, 0, 0, 1) is implied.
template <typename TYPE>
class QXMetaAffine3D {
public:
	enum {
		C0_R0 = 0, C0_R1, C0_R2,
		C1_R0, C1_R1, C1_R2,
		C2_R0, C2_R1, C2_R2,
		C3_R0, C3_R1, C3_R2,
		SIZE
	};

	TYPE m[SIZE];

	void Ident() {
		for (int i = 0; i < SIZE; ++i) m[i] = 0;
		m[C0_R0] = 1;
		m[C1_R1] = 1;
		m[C2_R2] = 1;
	}

	void Init(const QXMetaAffine3D& affine) {
		for (int i = 0; i < SIZE; ++i) m[i] = affine.m[i];
	}

	// Rows 0-2 of the 4x4 matrix; its bottom row is dropped.
	void Init(const QXMetaMatrix4x4<TYPE>& matrix) {
		for (int column = 0; column < 4; ++column) {
			for (int row = 0; row < 3; ++row) {
				m[(column * 3) + row] = matrix.m[(column * 4) + row];
			}
		}
	}

	void Translate(TYPE x, TYPE y, TYPE z) {
		Ident();
		m[C3_R0] = x;
		m[C3_R1] = y;
		m[C3_R2] = z;
	}

	// Each factor adds one axis to another: yx moves y along x, and so on.
	void Shear(TYPE yx, TYPE zx, TYPE xy, TYPE zy, TYPE xz, TYPE yz) {
		Ident();
		m[C0_R1] = yx;
		m[C0_R2] = zx;
		m[C1_R0] = xy;
		m[C1_R2] = zy;
		m[C2_R0] = xz;
		m[C2_R1] = yz;
	}

	// Scale, then rotate about x, y and z (radians), then translate:
	// T * Rz * Ry * Rx * S.
	void ScRoTr(TYPE sx, TYPE sy, TYPE sz, TYPE rx, TYPE ry, TYPE rz, TYPE tx, TYPE ty, TYPE tz) {
		ScRoTrTurned(sx, sy, sz, QXAngleMath::Sine(rx), QXAngleMath::Cosine(rx), QXAngleMath::Sine(ry),
			QXAngleMath::Cosine(ry), QXAngleMath::Sine(rz), QXAngleMath::Cosine(rz), tx, ty, tz);
	}

	// ScRoTr with the sines and cosines of the three turns given.
	void ScRoTrTurned(TYPE sx, TYPE sy, TYPE sz, TYPE sinX, TYPE cosX, TYPE sinY, TYPE cosY, TYPE sinZ, TYPE cosZ,
		TYPE tx, TYPE ty, TYPE tz) {
		m[C0_R0] = (cosZ * cosY) * sx;
		m[C0_R1] = (sinZ * cosY) * sx;
		m[C0_R2] = (-sinY) * sx;

		m[C1_R0] = ((cosZ * sinY * sinX) - (sinZ * cosX)) * sy;
		m[C1_R1] = ((sinZ * sinY * sinX) + (cosZ * cosX)) * sy;
		m[C1_R2] = (cosY * sinX) * sy;

		m[C2_R0] = ((cosZ * sinY * cosX) + (sinZ * sinX)) * sz;
		m[C2_R1] = ((sinZ * sinY * cosX) - (cosZ * sinX)) * sz;
		m[C2_R2] = (cosY * cosX) * sz;

		m[C3_R0] = tx;
		m[C3_R1] = ty;
		m[C3_R2] = tz;
	}

	// this = the transform that applies first, then second (second * first).
	// Written element by element: this must be neither argument.
	void Multiply(const QXMetaAffine3D& first, const QXMetaAffine3D& second) {
		for (int row = 0; row < 3; ++row) {
			for (int column = 0; column < 4; ++column) {
				TYPE sum = 0;
				for (int k = 0; k < 3; ++k) {
					sum += second.m[(k * 3) + row] * first.m[(column * 3) + k];
				}
				if (column == 3) sum += second.m[C3_R0 + row];
				m[(column * 3) + row] = sum;
			}
		}
	}

	// this first, then matrix.
	void Append(const QXMetaAffine3D& matrix) {
		QXMetaMatrixShared::Append(*this, matrix);
	}

	// matrix first, then this.
	void Prepend(const QXMetaAffine3D& matrix) {
		QXMetaMatrixShared::Prepend(*this, matrix);
	}

	// A singular argument (zero determinant) is copied and false returned, so
	// callers keep a usable matrix.
	bool Inverse(const QXMetaAffine3D& affine) {
		const TYPE* a = affine.m;
		TYPE det = (((a[C0_R0] * a[C1_R1]) - (a[C1_R0] * a[C0_R1])) * a[C2_R2])
			- (((a[C0_R0] * a[C2_R1]) - (a[C2_R0] * a[C0_R1])) * a[C1_R2])
			+ (((a[C1_R0] * a[C2_R1]) - (a[C2_R0] * a[C1_R1])) * a[C0_R2]);

		if (det == 0) {
			Init(affine);
			return false;
		}
		TYPE invDet = 1 / det;

		TYPE inverse[SIZE];
		inverse[C0_R0] = ((a[C1_R1] * a[C2_R2]) - (a[C2_R1] * a[C1_R2])) * invDet;
		inverse[C0_R1] = ((a[C2_R1] * a[C0_R2]) - (a[C0_R1] * a[C2_R2])) * invDet;
		inverse[C0_R2] = ((a[C0_R1] * a[C1_R2]) - (a[C1_R1] * a[C0_R2])) * invDet;
		inverse[C1_R0] = ((a[C2_R0] * a[C1_R2]) - (a[C1_R0] * a[C2_R2])) * invDet;
		inverse[C1_R1] = ((a[C0_R0] * a[C2_R2]) - (a[C2_R0] * a[C0_R2])) * invDet;
		inverse[C1_R2] = ((a[C1_R0] * a[C0_R2]) - (a[C0_R0] * a[C1_R2])) * invDet;
		inverse[C2_R0] = ((a[C1_R0] * a[C2_R1]) - (a[C2_R0] * a[C1_R1])) * invDet;
		inverse[C2_R1] = ((a[C2_R0] * a[C0_R1]) - (a[C0_R0] * a[C2_R1])) * invDet;
		inverse[C2_R2] = ((a[C0_R0] * a[C1_R1]) - (a[C1_R0] * a[C0_R1])) * invDet;

		InverseTranslation(inverse, a);
		for (int i = 0; i < SIZE; ++i) m[i] = inverse[i];
		return true;
	}

	// For an inverse whose turn and scale are still those of the affine's
	// inverse: only the translation follows the affine's, to the bit as
	// Inverse makes it.
	void InverseTranslationOnly(const QXMetaAffine3D& affine) {
		InverseTranslation(m, affine.m);
	}

	void Transform(QXMetaVec3D<TYPE>& point) const {
		TYPE x = (m[C0_R0] * point.x) + (m[C1_R0] * point.y) + (m[C2_R0] * point.z) + m[C3_R0];
		TYPE y = (m[C0_R1] * point.x) + (m[C1_R1] * point.y) + (m[C2_R1] * point.z) + m[C3_R1];
		TYPE z = (m[C0_R2] * point.x) + (m[C1_R2] * point.y) + (m[C2_R2] * point.z) + m[C3_R2];
		point.Init(x, y, z);
	}

	void Transform(QXMetaVec2D<TYPE>& point) const {
		TYPE x = (m[C0_R0] * point.x) + (m[C1_R0] * point.y) + m[C3_R0];
		TYPE y = (m[C0_R1] * point.x) + (m[C1_R1] * point.y) + m[C3_R1];
		point.Init(x, y);
	}

	void TransformVec(QXMetaVec3D<TYPE>& vec) const {
		TYPE x = (m[C0_R0] * vec.x) + (m[C1_R0] * vec.y) + (m[C2_R0] * vec.z);
		TYPE y = (m[C0_R1] * vec.x) + (m[C1_R1] * vec.y) + (m[C2_R1] * vec.z);
		TYPE z = (m[C0_R2] * vec.x) + (m[C1_R2] * vec.y) + (m[C2_R2] * vec.z);
		vec.Init(x, y, z);
	}

	// The rectangle becomes the blessed bounds of its four transformed corners.
	void Transform(QXMetaRect<TYPE>& rect) const {
		QXMetaMatrixShared::TransformRect(*this, rect);
	}

	QXMetaVec3D<TYPE> GetTranslation() const {
		return QXMetaVec3D<TYPE>(m[C3_R0], m[C3_R1], m[C3_R2]);
	}

	QXMetaVec3D<TYPE> GetStretch() const {
		return QXMetaMatrixShared::ColumnLengths(m, 3);
	}

	QXMetaVec3D<TYPE> GetHeading() const {
		QXMetaVec3D<TYPE> heading(m[C0_R0], m[C0_R1], m[C0_R2]);
		heading.NormSafe();
		return heading;
	}

	// Degrees, with x and y of column 0 in atan2's order as scripts have always
	// seen it: the identity reads 90, a rotation by t about z reads 90 - t.
	TYPE GetRot() const {
		return static_cast<TYPE>(atan2(static_cast<double>(m[C0_R0]), static_cast<double>(m[C0_R1])) * 57.29577951308232);
	}

private:
	// The translation of an inverse from its turn and scale part and the
	// inverted matrix's translation.
	static void InverseTranslation(TYPE* inverse, const TYPE* a) {
		for (int row = 0; row < 3; ++row) {
			inverse[C3_R0 + row] = -((inverse[C0_R0 + row] * a[C3_R0])
				+ (inverse[C1_R0 + row] * a[C3_R1])
				+ (inverse[C2_R0 + row] * a[C3_R2]));
		}
	}
};

#endif
