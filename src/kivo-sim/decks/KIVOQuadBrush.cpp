/*
 * Sets the device up for textured triangles and hands it one quad at a time as four positions with
 * four UVs. A caller runs one of the Begin methods first, then fills the corners and draws. Each
 * Draw passes offsets and scales along to the device, so the stored corners stay as they were set
 * and one brush can be drawn in many places.
 */
#include "kivo-sim/decks/KIVOQuadBrush.h"

#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOVertexFormatMgr.h"
#include "qx-gfx/qgl.h"

void KIVOQuadBrush::BeginQuads(KIVOGfxDevice& device) {
	device.UseVertexPreset(KIVOVertexFormatMgr::XYZWUVC);
	device.SetPrimitiveType(QGL_TRIANGLES);
}

KIVOGfxDevice& KIVOQuadBrush::BeginDeckQuads() {
	KIVOGfxDevice& device = *KIVOGfxDevice::Get();
	BeginQuads(device);
	device.SetVertexStageRange(KIVOGfxDevice::STAGE_MODEL, KIVOGfxDevice::STAGE_CLIP);
	device.SetUVStageRange(0, 1);
	return device;
}

void KIVOQuadBrush::Draw() const {
	KIVOGfxDevice::Get()->EmitQuad(mVtx, mUV);
}

void KIVOQuadBrush::Draw(float xOff, float yOff, float zOff, float xScale, float yScale) const {
	KIVOGfxDevice::Get()->EmitQuad(mVtx, mUV, xOff, yOff, zOff, xScale, yScale);
}

void KIVOQuadBrush::Draw(float xOff, float yOff, float zOff, float xScale, float yScale, float uOff, float vOff,
	float uScale, float vScale) const {
	KIVOGfxDevice::Get()->EmitQuad(mVtx, mUV, xOff, yOff, zOff, xScale, yScale, uOff, vOff, uScale, vScale);
}

QXMetaRect<float> KIVOQuadBrush::GetVtxBounds() const {
	QXMetaRect<float> bounds;
	// Seeded with corner 0, so the origin enters the rect only where a corner lies there.
	bounds.Init(mVtx[0]);
	for (int i = 1; i < 4; ++i) bounds.Grow(mVtx[i]);
	return bounds;
}

void KIVOQuadBrush::SetVerts(const QXMetaVec2D<float>& v0, const QXMetaVec2D<float>& v1, const QXMetaVec2D<float>& v2,
	const QXMetaVec2D<float>& v3) {
	mVtx[0] = v0;
	mVtx[1] = v1;
	mVtx[2] = v2;
	mVtx[3] = v3;
}

void KIVOQuadBrush::SetUVs(const QXMetaVec2D<float>& uv0, const QXMetaVec2D<float>& uv1, const QXMetaVec2D<float>& uv2,
	const QXMetaVec2D<float>& uv3) {
	mUV[0] = uv0;
	mUV[1] = uv1;
	mUV[2] = uv2;
	mUV[3] = uv3;
}

void KIVOQuadBrush::SetCorners(QXMetaVec2D<float>* corners, float xMin, float yMin, float xMax, float yMax) {
	// The rect from (0, 0) to (2, 1) gives (0, 1), (2, 1), (2, 0), (0, 0).
	corners[0].Init(xMin, yMax);
	corners[1].Init(xMax, yMax);
	corners[2].Init(xMax, yMin);
	corners[3].Init(xMin, yMin);
}

void KIVOQuadBrush::TransformCorners(QXMetaVec2D<float>* corners, const QXMetaAffine3D<float>& transform) {
	// Overwrites the corners, so repeated calls accumulate.
	for (int i = 0; i < 4; ++i) transform.Transform(corners[i]);
}
