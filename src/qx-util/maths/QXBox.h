#ifndef QX_BOX_H
#define QX_BOX_H

#include "qx-util/maths/QXMetaAffine3D.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec3D.h"

#include <cstdint>

class QXPrism;

// Axis-aligned 3D box: the bounds of deck items, props, cells and layers.
// Valid when min <= max on every axis; Bless makes it so.
class QXBox {
public:
	// The projection planes GetRect takes; scripts see them under these names.
	enum {
		PLANE_XY = 0,
		PLANE_XZ = 1,
		PLANE_YZ = 2,
	};

	QXMetaVec3D<float> min;
	QXMetaVec3D<float> max;

	// Rectangle-first order, so a deck bounding a rectangle passes
	// (xMin, yMax, xMax, yMin, 0, 0).
	void Init(float left, float top, float right, float bottom, float back, float front) {
		min.Init(left, bottom, back);
		max.Init(right, top, front);
	}

	void Init(const QXMetaVec3D<float>& point) {
		min = point;
		max = point;
	}

	// The box around a prism: its origin grown by each edge vector's components.
	void Init(const QXPrism& prism);

	void Bless();
	void Grow(const QXBox& box);

	void Grow(const QXMetaVec3D<float>& point) {
		GrowAxis(min.x, max.x, point.x);
		GrowAxis(min.y, max.y, point.y);
		GrowAxis(min.z, max.z, point.z);
	}

	void Inflate(float d) {
		min.Init(min.x - d, min.y - d, min.z - d);
		max.Init(max.x + d, max.y + d, max.z + d);
	}

	void Offset(const QXMetaVec3D<float>& offset) {
		min.Add(offset);
		max.Add(offset);
	}

	void Scale(float s) {
		min.Scale(s);
		max.Scale(s);
	}

	void Scale(const QXMetaVec3D<float>& scale) {
		min.Init(min.x * scale.x, min.y * scale.y, min.z * scale.z);
		max.Init(max.x * scale.x, max.y * scale.y, max.z * scale.z);
	}

	// The exact axis-aligned bounds of this box carried through the matrix;
	// the result is blessed even when this box was not.
	void Transform(const QXMetaAffine3D<float>& matrix);

	// Faces count as inside.
	bool Contains(const QXMetaVec3D<float>& point) const {
		return (point.x >= min.x) && (point.x <= max.x)
			&& (point.y >= min.y) && (point.y <= max.y)
			&& (point.z >= min.z) && (point.z <= max.z);
	}

	// Touching boxes overlap.
	bool Overlap(const QXBox& box) const {
		if ((min.x > box.max.x) || (max.x < box.min.x)) return false;
		if ((min.y > box.max.y) || (max.y < box.min.y)) return false;
		if ((min.z > box.max.z) || (max.z < box.min.z)) return false;
		return true;
	}

	bool IsSinglePoint() const { return (min.x == max.x) && (min.y == max.y) && (min.z == max.z); }

	void GetCenter(QXMetaVec3D<float>& center) const {
		center.Init(min.x + ((max.x - min.x) * 0.5f), min.y + ((max.y - min.y) * 0.5f), min.z + ((max.z - min.z) * 0.5f));
	}

	float Volume() const { return (max.x - min.x) * (max.y - min.y) * (max.z - min.z); }

	float GetMaxAbsCoord() const;

	// Two axes of the box as a rectangle; an unknown plane reads as PLANE_XY.
	QXMetaRect<float> GetRect(uint32_t plane) const;

private:
	static void GrowAxis(float& lo, float& hi, float value) {
		if (lo > value) {
			lo = value;
		} else if (value > hi) {
			hi = value;
		}
	}
};

#endif
