#ifndef QX_META_VEC2D_H
#define QX_META_VEC2D_H

#include <cmath>

// Two-component vector value type. Plain record: default construction leaves
// the components unset, since these are made by the thousand per frame.
template <typename TYPE>
class QXMetaVec2D {
public:
	TYPE x;
	TYPE y;

	QXMetaVec2D() {}
	QXMetaVec2D(TYPE xValue, TYPE yValue) : x(xValue), y(yValue) {}

	void Init(TYPE xValue, TYPE yValue) {
		x = xValue;
		y = yValue;
	}

	void Sub(const QXMetaVec2D& v) {
		x -= v.x;
		y -= v.y;
	}

	void Scale(TYPE s) {
		x *= s;
		y *= s;
	}

	void Scale(TYPE sx, TYPE sy) {
		x *= sx;
		y *= sy;
	}

	TYPE Length() const { return static_cast<TYPE>(std::sqrt((x * x) + (y * y))); }

	TYPE Dist(const QXMetaVec2D& v) const {
		QXMetaVec2D delta = *this;
		delta.Sub(v);
		return delta.Length();
	}

	// No zero check: callers that may hold a zero vector test the length first.
	TYPE Norm() {
		TYPE length = Length();
		x /= length;
		y /= length;
		return length;
	}

	TYPE Cross(const QXMetaVec2D& v) const { return (x * v.y) - (v.x * y); }

	// Clockwise as seen on screen, where y grows downwards.
	void Rotate90Clockwise() {
		TYPE oldX = x;
		x = -y;
		y = oldX;
	}

	void Rotate90Anticlockwise() {
		TYPE oldX = x;
		x = y;
		y = -oldX;
	}

	QXMetaVec2D operator+(const QXMetaVec2D& v) const { return QXMetaVec2D(x + v.x, y + v.y); }
	QXMetaVec2D operator-(const QXMetaVec2D& v) const { return QXMetaVec2D(x - v.x, y - v.y); }
};

#endif
