#ifndef KIVO_QUAD_BRUSH_H
#define KIVO_QUAD_BRUSH_H

#include "qx-util/maths/QXMetaAffine3D.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec2D.h"

class KIVOGfxDevice;

// Four vertex corners and four UV corners written to the device's stream as
// one quad of two triangles. Rect setters give the corners top-left,
// top-right, bottom-right, bottom-left with y up, and never reorder a rect,
// so a reversed one mirrors the quad.
class KIVOQuadBrush {
public:
	static void BeginQuads(KIVOGfxDevice& device);
	// BeginQuads for deck items: the device carries model-space corners to
	// clip space on the CPU (the caller loaded the world transform) and UVs
	// through its UV matrix.
	static KIVOGfxDevice& BeginDeckQuads();

	void Draw() const;
	void Draw(float xOff, float yOff, float zOff, float xScale, float yScale) const;
	void Draw(float xOff, float yOff, float zOff, float xScale, float yScale, float uOff, float vOff, float uScale,
		float vScale) const;

	QXMetaRect<float> GetVtxBounds() const;
	void SetRect(float xMin, float yMin, float xMax, float yMax) { SetCorners(mVtx, xMin, yMin, xMax, yMax); }
	void SetUVRect(float xMin, float yMin, float xMax, float yMax) { SetCorners(mUV, xMin, yMin, xMax, yMax); }
	void SetVerts(const QXMetaVec2D<float>& v0, const QXMetaVec2D<float>& v1, const QXMetaVec2D<float>& v2,
		const QXMetaVec2D<float>& v3);
	void SetUVs(const QXMetaVec2D<float>& uv0, const QXMetaVec2D<float>& uv1, const QXMetaVec2D<float>& uv2,
		const QXMetaVec2D<float>& uv3);
	void TransformVerts(const QXMetaAffine3D<float>& transform) { TransformCorners(mVtx, transform); }
	void TransformUVs(const QXMetaAffine3D<float>& transform) { TransformCorners(mUV, transform); }

	// Four corners from a rect, in the order the rect setters give them.
	static void SetCorners(QXMetaVec2D<float>* corners, float xMin, float yMin, float xMax, float yMax);
	static void TransformCorners(QXMetaVec2D<float>* corners, const QXMetaAffine3D<float>& transform);

	QXMetaVec2D<float> mVtx[4] {};
	QXMetaVec2D<float> mUV[4] {};
};

#endif
