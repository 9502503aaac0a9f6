/*
 * Rebuilds, reorders, merges and measures boxes axis by axis. Carrying a box through a matrix goes
 * by way of a prism, whose moved edges are then bounded afresh.
 */
#include "qx-util/maths/QXBox.h"

#include "qx-util/maths/QXPrism.h"

#include <initializer_list>

namespace {

// Each component moves one bound only: from 5, edges of -2 and 3 give 3 and 8 in either order.
void AddEdge(float& lo, float& hi, float component) {
	if (component < 0.0f) {
		lo += component;
	} else {
		hi += component;
	}
}

void SwapIfReversed(float& lo, float& hi) {
	if (lo > hi) {
		float held = lo;
		lo = hi;
		hi = held;
	}
}

float Larger(float a, float b) { return (a > b) ? a : b; }
float Smaller(float a, float b) { return (a < b) ? a : b; }

} // namespace

void QXBox::Init(const QXPrism& prism) {
	min = prism.origin;
	max = prism.origin;
	for (const QXMetaVec3D<float>* axis : {&prism.xAxis, &prism.yAxis, &prism.zAxis}) {
		AddEdge(min.x, max.x, axis->x);
		AddEdge(min.y, max.y, axis->y);
		AddEdge(min.z, max.z, axis->z);
	}
}

void QXBox::Bless() {
	SwapIfReversed(min.x, max.x);
	SwapIfReversed(min.y, max.y);
	SwapIfReversed(min.z, max.z);
}

// Expects both boxes blessed: growing 3..4 by a reversed 5..2 leaves 3..4.
void QXBox::Grow(const QXBox& box) {
	min.Init(Smaller(min.x, box.min.x), Smaller(min.y, box.min.y), Smaller(min.z, box.min.z));
	max.Init(Larger(max.x, box.max.x), Larger(max.y, box.max.y), Larger(max.z, box.max.z));
}

void QXBox::Transform(const QXMetaAffine3D<float>& matrix) {
	QXPrism prism;
	prism.Init(*this);
	prism.Transform(matrix);
	// Edges the matrix turns negative lower min instead of max, so no Bless is needed.
	Init(prism);
}

float QXBox::GetMaxAbsCoord() const {
	float largest = 0.0f;
	for (float coord : {min.x, min.y, min.z, max.x, max.y, max.z}) {
		largest = Larger(largest, (coord < 0.0f) ? -coord : coord);
	}
	return largest;
}

QXMetaRect<float> QXBox::GetRect(uint32_t plane) const {
	QXMetaRect<float> rect;
	switch (plane) {
		case PLANE_XZ:
			rect.Init(min.x, min.z, max.x, max.z);
			break;
		case PLANE_YZ:
			// Z takes the place x has in the other planes.
			rect.Init(min.z, min.y, max.z, max.y);
			break;
		case PLANE_XY:
		default:
			rect.Init(min.x, min.y, max.x, max.y);
			break;
	}
	return rect;
}
