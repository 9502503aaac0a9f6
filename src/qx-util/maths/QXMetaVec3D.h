/*
 * Provides the arithmetic for 3D points and directions, which the matrices and box tests build on.
 * Add, Sub, Scale, Cross and the two normalising methods change the vector in place, whereas
 * operator+, Dot, Length and Dist leave it alone.
 */
#ifndef QX_META_VEC3D_H
#define QX_META_VEC3D_H

#include "qx-util/maths/QXMetaVec2D.h"

#include <cmath>

// Three-component vector value type; components unset until initialised.
template <typename TYPE>
class QXMetaVec3D {
public:
	TYPE x;
	TYPE y;
	TYPE z;

	QXMetaVec3D() {}
	QXMetaVec3D(TYPE xValue, TYPE yValue, TYPE zValue) : x(xValue), y(yValue), z(zValue) {}

	void Init(TYPE xValue, TYPE yValue, TYPE zValue) {
		x = xValue;
		y = yValue;
		z = zValue;
	}

	// Places the 2D point on the z = 0 plane.
	void Init(const QXMetaVec2D<TYPE>& v) {
		x = v.x;
		y = v.y;
		z = 0;
	}

	void Add(const QXMetaVec3D& v) {
		x += v.x;
		y += v.y;
		z += v.z;
	}

	void Sub(const QXMetaVec3D& v) {
		x -= v.x;
		y -= v.y;
		z -= v.z;
	}

	void Scale(TYPE s) {
		x *= s;
		y *= s;
		z *= s;
	}

	QXMetaVec3D operator+(const QXMetaVec3D& v) const { return QXMetaVec3D(x + v.x, y + v.y, z + v.z); }

	// For an integer TYPE the cast drops the fraction: (1, 1, 1) has length 1.
	TYPE Length() const { return static_cast<TYPE>(std::sqrt((x * x) + (y * y) + (z * z))); }

	TYPE Dist(const QXMetaVec3D& v) const {
		QXMetaVec3D delta = *this;
		delta.Sub(v);
		return delta.Length();
	}

	TYPE Dot(const QXMetaVec3D& v) const { return (x * v.x) + (y * v.y) + (z * v.z); }

	// In place: this = this x v.
	void Cross(const QXMetaVec3D& v) {
		// The temporaries keep the old components readable until all three results exist. Order
		// matters: (1, 0, 0) crossed with (0, 1, 0) gives (0, 0, 1), and swapping them flips the
		// sign.
		TYPE crossX = (y * v.z) - (z * v.y);
		TYPE crossY = (z * v.x) - (x * v.z);
		TYPE crossZ = (x * v.y) - (y * v.x);
		x = crossX;
		y = crossY;
		z = crossZ;
	}

	// No zero check: a zero vector turns into non-numbers. NormSafe is the guarded form.
	TYPE Norm() {
		TYPE length = Length();
		x /= length;
		y /= length;
		z /= length;
		return length;
	}

	// Returns the length from before normalising; 0 tells the caller that the vector was left
	// unchanged.
	TYPE NormSafe() {
		TYPE length = Length();
		if (length != 0) {
			x /= length;
			y /= length;
			z /= length;
		}
		return length;
	}
};

#endif
