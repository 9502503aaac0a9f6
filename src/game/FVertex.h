#ifndef F_VERTEX_H
#define F_VERTEX_H

#include "qx-util/maths/QXMetaVec2D.h"
#include "qx-util/containers/STLContainers.h"

#include <cstdint>

// One vertex of the leg generator's outlines and triangles. Normal and colour
// start at zero; the outline stages set them.
struct FVertex {
	QXMetaVec2D<float> position;
	QXMetaVec2D<float> normal {0.0f, 0.0f};
	uint32_t color = 0;

	explicit FVertex(const QXMetaVec2D<float>& at) : position(at) {}
	FVertex(const QXMetaVec2D<float>& at, uint32_t packedColor) : position(at), color(packedColor) {}
};

// A polygon's vertices in boundary order, the closing edge implicit.
using FVertexList = STLArray<FVertex>;
using FPolygonList = STLArray<FVertexList>;
// One entry per polygon: true for an outer boundary (counter-clockwise with
// y up, or no area), false for a hole.
using FOrientationList = STLArray<bool>;

#endif
