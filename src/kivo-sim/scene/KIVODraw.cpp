/*
 * Draws simple shapes, curves and textures by writing vertices straight into the device's stream,
 * for native callers and for Lua scripts. Each script function reads its arguments from the Lua
 * stack and hands them to a native function, which reserves a primitive, writes its vertices and
 * commits it. The shapes share the device's current shader, vertex format, pen and transforms, so
 * BindDrawState has to run before native code draws lines or fills. DrawTexture needs another
 * shader and blend mode for its quad, and calls BindDrawState at its end so that later shapes find
 * the line state again.
 */
#include "kivo-sim/scene/KIVODraw.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/anim/KIVOAnimCurveBase.h"
#include "kivo-sim/decks/KIVOQuadBrush.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "kivo-sim/gfx/KIVOTexture.h"
#include "kivo-sim/gfx/KIVOVertexFormat.h"
#include "kivo-sim/gfx/KIVOVertexFormatMgr.h"
#include "qx-gfx/qgl.h"
#include "qx-util/maths/QXAngleMath.h"
#include "qx-util/maths/QXMetaMatrix4x4.h"

#include <algorithm>

namespace {

// One full turn in radians, which WriteEllipse divides by the step count.
const float kTwoPi = 6.2831853f;
// Half a turn, the angle at which an ellipse begins.
const float kPi = 3.1415927f;

// Writes one vertex as a position followed by the colour. Both calls are needed in this order,
// because the format chosen in BindDrawState holds a colour for each vertex.
void WriteVertex(KIVOGfxDevice& device, float x, float y, float z) {
	device.WriteVtx(x, y, z);
	device.WriteFinalColor4b();
}

// The most vertices one unbatched primitive of the current format can hold.
uint32_t StreamVertexCapacity(const KIVOGfxDevice& device) {
	const KIVOVertexFormat* format = device.GetVertexFormat();
	// A missing format or a size of zero counts as one byte, which keeps the division defined.
	// With a stream of 4096 bytes and vertices of 16 bytes the result is 256.
	const uint32_t vertexSize = format && format->GetVertexSize() ? format->GetVertexSize() : 1;
	return device.GetStreamSize() / vertexSize;
}

using EllipseWriter = void (*)(float x, float y, float xRadius, float yRadius, uint32_t steps);

// A circle takes one radius for both axes, so its steps come one argument earlier.
int DrawEllipseFromArgs(lua_State* L, EllipseWriter write, bool circle) {
	KIVOLuaState state(L);
	const float xRadius = state.ReadValue<float>(3, 0.0f);
	const float yRadius = circle ? xRadius : state.ReadValue<float>(4, 0.0f);
	// For a circle, argument 3 is the radius and argument 4 the steps; for an ellipse, 3 and 4 are
	// the radii and 5 the steps. Left out, the steps are 64.
	write(state.ReadValue<float>(1, 0.0f), state.ReadValue<float>(2, 0.0f), xRadius, yRadius,
		state.ReadValue<uint32_t>(circle ? 4 : 5, 64));
	return 0;
}

} // namespace

KIVODraw::KIVODraw() {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOLuaClass* KIVODraw::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVODraw>::Get();
}

void KIVODraw::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVODraw>::Get()->FinishRegistration();
}

void KIVODraw::FillClassTable(KIVOLuaState& state) {
	// The pair of null pointers ends the list, so new entries go above it.
	const luaL_Reg functions[] = {
		{"drawAnimCurve", _drawAnimCurve},
		{"drawBoxOutline", _drawBoxOutline},
		{"drawCircle", _drawCircle},
		{"drawEllipse", _drawEllipse},
		{"drawLine", _drawLine},
		{"drawLine3", _drawLine3},
		{"drawPoints", _drawPoints},
		{"drawRay", _drawRay},
		{"drawRect", _drawRect},
		{"drawText", _drawText},
		{"drawTexture", _drawTexture},
		{"fillCircle", _fillCircle},
		{"fillEllipse", _fillEllipse},
		{"fillFan", _fillFan},
		{"fillRect", _fillRect},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

// --- native drawing

void KIVODraw::BindDrawState() {
	// Textures are unbound first because the line shader draws from vertex colour alone.
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	device->UnbindTextures();
	device->BindShaderPreset(KIVOShaderMgr::LINE_SHADER);
	device->UseVertexPreset(KIVOVertexFormatMgr::XYZWC);
}

void KIVODraw::DrawAnimCurve(KIVOAnimCurveBase& curve, uint32_t resolution) {
	curve.DrawCurve(resolution);
}

// Draws the twelve edges as separate lines: three from the min corner, three from the max corner,
// then the six that touch neither.
void KIVODraw::DrawBoxOutline(const QXBox& box) {
	const float x0 = box.min.x, y0 = box.min.y, z0 = box.min.z;
	const float x1 = box.max.x, y1 = box.max.y, z1 = box.max.z;
	DrawLine(x0, y0, z0, x1, y0, z0);
	DrawLine(x0, y0, z0, x0, y1, z0);
	DrawLine(x0, y0, z0, x0, y0, z1);
	DrawLine(x1, y1, z1, x0, y1, z1);
	DrawLine(x1, y1, z1, x1, y0, z1);
	DrawLine(x1, y1, z1, x1, y1, z0);
	DrawLine(x1, y0, z0, x1, y1, z0);
	DrawLine(x1, y0, z0, x1, y0, z1);
	DrawLine(x0, y1, z0, x1, y1, z0);
	DrawLine(x0, y1, z0, x0, y1, z1);
	DrawLine(x0, y0, z1, x1, y0, z1);
	DrawLine(x0, y0, z1, x0, y1, z1);
}

// The line loop joins the last vertex to the first, so the rim closes without a repeated vertex.
void KIVODraw::DrawEllipse(float x, float y, float xRadius, float yRadius, uint32_t steps) {
	WriteEllipse(QGL_LINE_LOOP, x, y, xRadius, yRadius, steps);
}

// The fan turns about its first rim vertex and not about the centre. That fills the whole shape
// because an ellipse is convex.
void KIVODraw::FillEllipse(float x, float y, float xRadius, float yRadius, uint32_t steps) {
	WriteEllipse(QGL_TRIANGLE_FAN, x, y, xRadius, yRadius, steps);
}

// Walks the rim from angle pi in equal steps. With 4 steps the vertices are (x, y - yRadius), (x -
// xRadius, y), (x, y + yRadius) and (x + xRadius, y).
void KIVODraw::WriteEllipse(uint32_t primitiveType, float x, float y, float xRadius, float yRadius, uint32_t steps) {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	// Zero steps would divide by zero; the loop then writes no vertex, so the value 0 is never
	// used.
	const float step = steps ? kTwoPi / static_cast<float>(steps) : 0.0f;
	// a script can ask for billions of steps: only what one primitive holds is written
	const uint32_t count = std::min(steps, StreamVertexCapacity(*device));
	float angle = kPi;
	device->ReservePrimitive(primitiveType);
	for (uint32_t i = 0; i < count; ++i) {
		WriteVertex(*device, x + (QXAngleMath::Sine(angle) * xRadius), y + (QXAngleMath::Cosine(angle) * yRadius), 0);
		angle += step;
	}
	device->CommitPrimitive();
}

void KIVODraw::DrawLine(float x0, float y0, float z0, float x1, float y1, float z1) {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	device->ReservePrimitive(QGL_LINES);
	WriteVertex(*device, x0, y0, z0);
	WriteVertex(*device, x1, y1, z1);
	device->CommitPrimitive();
}

// Carries the point and direction into clip space, cuts the line against the visible square there,
// and brings the two ends back to world space for DrawLine. The drawn line therefore spans the
// view whatever the length of the direction.
void KIVODraw::DrawRay(float x, float y, float dx, float dy) {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	QXMetaMatrix4x4<float> viewProj;
	device->ComputeViewProjMatrix(viewProj);
	QXMetaMatrix4x4<float> inverse;
	// a view or projection without area sends every point to one place
	if (!inverse.Inverse(viewProj)) return;

	QXMetaVec2D<float> point(x, y);
	viewProj.Transform(point);
	QXMetaVec2D<float> direction(dx, dy);
	// A direction has no position, so it goes through TransformVec and not through Transform like
	// the point.
	viewProj.TransformVec(direction);

	QXMetaRect<float> clip;
	// The view covers -1 to 1 on both axes after projection.
	clip.Init(-1, -1, 1, 1);
	QXMetaVec2D<float> start;
	QXMetaVec2D<float> end;
	// A line that misses the square draws nothing.
	if (!clip.GetIntersection(point, direction, start, end)) return;
	inverse.Transform(start);
	inverse.Transform(end);
	DrawLine(start.x, start.y, end.x, end.y);
}

void KIVODraw::DrawRect(float x0, float y0, float x1, float y1) {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	// The corners follow the perimeter; in the strip order that FillRect uses, two sides would
	// become diagonals.
	device->ReservePrimitive(QGL_LINE_LOOP);
	WriteVertex(*device, x0, y0, 0);
	WriteVertex(*device, x1, y0, 0);
	WriteVertex(*device, x1, y1, 0);
	WriteVertex(*device, x0, y1, 0);
	device->CommitPrimitive();
}

void KIVODraw::FillRect(float x0, float y0, float x1, float y1) {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	// The corners go in zigzag order, so the two triangles of the strip share the diagonal from
	// (x1, y0) to (x0, y1).
	device->ReservePrimitive(QGL_TRIANGLE_STRIP);
	WriteVertex(*device, x0, y0, 0);
	WriteVertex(*device, x1, y0, 0);
	WriteVertex(*device, x0, y1, 0);
	WriteVertex(*device, x1, y1, 0);
	device->CommitPrimitive();
}

void KIVODraw::DrawTexture(float x0, float y0, float x1, float y1, KIVOGfxState* texture) {
	if (!texture) return;
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	// Whatever is still batched must be drawn before blend mode, texture and shader change under
	// it.
	device->FlushBatch();
	// One and zero make the source replace what is in the target, with no mixing.
	device->ApplyBlendMode(QGL_ONE, QGL_ZERO);
	// a set of textures binds its units through its own state
	if (KIVOTextureBase* single = texture->AsType<KIVOTextureBase>()) {
		device->BindTexture(0, single);
	} else {
		texture->ApplyGfxState();
	}
	device->BindShaderPreset(KIVOShaderMgr::DECK2D_SHADER);

	// The pen is set to white so that it does not tint the texture, and is put back afterwards.
	const QXColorVec penColor = device->GetPenColor();
	device->SetPenRGBA(1, 1, 1, 1);
	KIVOQuadBrush::BeginQuads(*device);
	KIVOQuadBrush brush;
	brush.SetRect(x0, y0, x1, y1);
	// The v pair runs from 1 to 0 while u runs from 0 to 1.
	brush.SetUVRect(0, 1, 1, 0);
	brush.Draw();

	// The quad has to leave the batch while its texture and blend mode are still set.
	device->FlushBatch();
	device->DisableBlending();
	device->SetPenColorVec(penColor);
	BindDrawState();
}

void KIVODraw::DrawPointsFromArgs(KIVOLuaState& state, uint32_t primitiveType) {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	// Two numbers make a point, and an odd last one is dropped: 5 arguments give 2 points, read
	// from (1, 2) and (3, 4).
	const int points = state.TopIndex() / 2;
	device->ReservePrimitive(primitiveType);
	for (int i = 0; i < points; ++i) {
		WriteVertex(*device, state.ReadValue<float>((2 * i) + 1, 0.0f), state.ReadValue<float>((2 * i) + 2, 0.0f), 0);
	}
	device->CommitPrimitive();
}

void KIVODraw::DrawPointsFromTable(KIVOLuaState& state, uint32_t primitiveType) {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	device->ReservePrimitive(primitiveType);
	// Holds the first value of a pair until the walk brings the second, so values pair up in walk
	// order. A last value without a partner writes no vertex.
	float x = 0.0f;
	bool haveX = false;
	const int table = state.BeginTableWalk(1);
	while (state.StepTableWalk(table)) {
		const float value = state.ReadValue<float>(-1, 0.0f);
		if (haveX) {
			WriteVertex(*device, x, value, 0);
		} else {
			x = value;
		}
		haveX = !haveX;
	}
	device->CommitPrimitive();
}

void KIVODraw::DrawPoints(lua_State* L, uint32_t primitiveType) {
	KIVOLuaState state(L);
	// The last argument decides the form: a table is walked for its values, anything else is read
	// as plain number pairs.
	if (state.HasTypeAt(-1, LUA_TTABLE)) {
		// the table is walked at argument 1: a table passed last after something else names no points
		if (state.HasTypeAt(1, LUA_TTABLE)) DrawPointsFromTable(state, primitiveType);
		return;
	}
	DrawPointsFromArgs(state, primitiveType);
}

// --- script interface

int KIVODraw::_drawAnimCurve(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAnimCurveBase* curve = state.GetLuaObject<KIVOAnimCurveBase>(1, true);
	if (curve) DrawAnimCurve(*curve, state.ReadValue<uint32_t>(2, 1));
	return 0;
}

int KIVODraw::_drawBoxOutline(lua_State* L) {
	KIVOLuaState state(L);
	QXBox box;
	box.min = state.GetVec3D<float>(1);
	// A max coordinate left out takes the min one, which flattens that axis: (0, 0, 0, 10, 20)
	// gives a box from (0, 0, 0) to (10, 20, 0).
	box.max.Init(state.ReadValue<float>(4, box.min.x), state.ReadValue<float>(5, box.min.y), state.ReadValue<float>(6, box.min.z));
	DrawBoxOutline(box);
	return 0;
}

int KIVODraw::_drawCircle(lua_State* L) {
	return DrawEllipseFromArgs(L, DrawEllipse, true);
}

int KIVODraw::_drawEllipse(lua_State* L) {
	return DrawEllipseFromArgs(L, DrawEllipse, false);
}

int KIVODraw::_drawLine(lua_State* L) {
	DrawPoints(L, QGL_LINE_STRIP);
	return 0;
}

int KIVODraw::_drawLine3(lua_State* L) {
	KIVOLuaState state(L);
	const QXMetaVec3D<float> from = state.GetVec3D<float>(1);
	const QXMetaVec3D<float> to = state.GetVec3D<float>(4);
	DrawLine(from.x, from.y, from.z, to.x, to.y, to.z);
	return 0;
}

int KIVODraw::_drawPoints(lua_State* L) {
	DrawPoints(L, QGL_POINTS);
	return 0;
}

int KIVODraw::_drawRay(lua_State* L) {
	KIVOLuaState state(L);
	DrawRay(state.ReadValue<float>(1, 0.0f), state.ReadValue<float>(2, 0.0f), state.ReadValue<float>(3, 0.0f),
		state.ReadValue<float>(4, 0.0f));
	return 0;
}

int KIVODraw::_drawRect(lua_State* L) {
	KIVOLuaState state(L);
	DrawRect(state.GetRect<float>(1));
	return 0;
}

int KIVODraw::_drawText(lua_State*) {
	return 0;
}

int KIVODraw::_drawTexture(lua_State* L) {
	KIVOLuaState state(L);
	// a texture made from the value for this call is ours to let go; the
	// script's own textures and multi-textures stay its own
	bool madeForCall = false;
	// The texture comes as argument 5, after the four numbers of the rect.
	KIVOGfxState* texture = KIVOTexture::AffirmFromLua(state, 5, &madeForCall);
	KIVOTextureBase* made = madeForCall ? texture->AsType<KIVOTextureBase>() : nullptr;
	if (made && made->GetState() == KIVOGfxResource::STATE_EMPTY) {
		// a value that loads nothing draws nothing and changes no state
		delete made;
		return 0;
	}
	const QXMetaRect<float> rect = state.GetRect<float>(1);
	DrawTexture(rect.xMin, rect.yMin, rect.xMax, rect.yMax, texture);
	if (madeForCall) {
		// the draw state unbound it; its GL texture goes through the device's delete queue
		delete texture;
	}
	return 0;
}

int KIVODraw::_fillCircle(lua_State* L) {
	return DrawEllipseFromArgs(L, FillEllipse, true);
}

int KIVODraw::_fillEllipse(lua_State* L) {
	return DrawEllipseFromArgs(L, FillEllipse, false);
}

int KIVODraw::_fillFan(lua_State* L) {
	DrawPoints(L, QGL_TRIANGLE_FAN);
	return 0;
}

int KIVODraw::_fillRect(lua_State* L) {
	KIVOLuaState state(L);
	const QXMetaRect<float> rect = state.GetRect<float>(1);
	FillRect(rect.xMin, rect.yMin, rect.xMax, rect.yMax);
	return 0;
}
