/*
 * Draws a script-supplied vertex buffer as one deck item, with an optional index buffer choosing
 * the vertices. The setters only store buffers, primitive type and sizes; validation waits for
 * DrawItemAt, which checks the type, flushes pending quads, activates the vertex buffer, sets
 * device state and then draws directly or through DrawIndexed. Bad input draws nothing and is
 * logged once, until the setter concerned clears its flag. Bounds come from the vertex buffer
 * alone.
 */
#include "kivo-sim/decks/KIVOMesh.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "qx-gfx/qgl.h"

KIVOMesh::KIVOMesh() : mPrimType(QGL_TRIANGLES) {
	SimpleRTTI<KIVODeck>(this);
	SetContentMask(1);
	mDefaultShaderID = KIVOShaderMgr::MESH_SHADER;
}

KIVOMesh::~KIVOMesh() {
	mIndexBuffer.Set(*this, nullptr);
	mVertexBuffer.Set(*this, nullptr);
}

KIVOLuaClass* KIVOMesh::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOMesh>::Get();
}

void KIVOMesh::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOMesh>::Get()->FinishRegistration();
}

// The GL_ names carry QGL's values, which are what IsPrimType and the draw calls take.
void KIVOMesh::FillClassTable(KIVOLuaState& state) {
	KIVODeck::FillClassTable(state);
	state.SetField(-1, "GL_POINTS", static_cast<uint32_t>(QGL_POINTS));
	state.SetField(-1, "GL_LINES", static_cast<uint32_t>(QGL_LINES));
	state.SetField(-1, "GL_TRIANGLES", static_cast<uint32_t>(QGL_TRIANGLES));
	state.SetField(-1, "GL_LINE_LOOP", static_cast<uint32_t>(QGL_LINE_LOOP));
	state.SetField(-1, "GL_LINE_STRIP", static_cast<uint32_t>(QGL_LINE_STRIP));
	state.SetField(-1, "GL_TRIANGLE_FAN", static_cast<uint32_t>(QGL_TRIANGLE_FAN));
	state.SetField(-1, "GL_TRIANGLE_STRIP", static_cast<uint32_t>(QGL_TRIANGLE_STRIP));
}

void KIVOMesh::FillInterfaceTable(KIVOLuaState& state) {
	KIVODeck::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"setIndexBuffer", _setIndexBuffer},
		{"setPenWidth", _setPenWidth},
		{"setPointSize", _setPointSize},
		{"setPrimType", _setPrimType},
		{"setVertexBuffer", _setVertexBuffer},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// A range test, so it depends on the numeric order of QGL's constants: a type numbered outside
// these two ends is refused at draw time.
bool KIVOMesh::IsPrimType(uint32_t type) {
	return type >= QGL_LINE_LOOP && type <= QGL_TRIANGLES;
}

// Whether indices fit depends on both buffers, so replacing either one re-arms the message. With a
// null buffer the vertices are drawn in their stored order.
void KIVOMesh::SetIndexBuffer(KIVOIndexBuffer* buffer) {
	mIndexBuffer.Set(*this, buffer);
	mToldIndices = false;
}

void KIVOMesh::SetVertexBuffer(KIVOVertexBuffer* buffer) {
	mVertexBuffer.Set(*this, buffer);
	mToldIndices = false;
	InvalidateBounds();
}

void KIVOMesh::SetPrimType(uint32_t type) {
	mPrimType = type;
	mToldPrimType = false;
}

// Covers the whole vertex buffer, including vertices that no index uses, and is the same for every
// item index.
QXBox KIVOMesh::ComputeItemBounds(uint32_t) {
	return mVertexBuffer ? mVertexBuffer->GetBounds() : ZeroBox();
}

void KIVOMesh::DrawItemAt(uint32_t, float, float, float, float, float, float) {
	if (!mVertexBuffer) return;
	if (!IsPrimType(mPrimType)) {
		if (!mToldPrimType) KIVOLogPrintf("KIVOMesh: primitive type %u names no primitive: nothing drawn\n", mPrimType);
		mToldPrimType = true;
		return;
	}
	// This has to come before the state changes below, or those quads would be drawn with the
	// mesh's state and out of order.
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	// quads still pending in the device's stream were drawn before us
	device->FlushBatch();
	if (!mVertexBuffer->Activate()) return;

	// the shader carries the vertices from model space; no CPU transform
	device->SetVertexStageRange(KIVOGfxDevice::STAGE_MODEL, KIVOGfxDevice::STAGE_MODEL);
	device->SetUVStageRange(0, 1);
	device->ApplyGfxState(mTexture);
	device->ApplyPenWidth(mPenWidth);
	device->ApplyPointSize(mPointSize);

	const uint32_t vertexCount = mVertexBuffer->GetVertexCount();
	// DrawIndexed returns nothing, even when it refuses to draw, so control still reaches the
	// Deactivate that pairs with the Activate above.
	if (mIndexBuffer) {
		DrawIndexed(vertexCount);
	} else if (vertexCount) {
		qglDrawArrays(mPrimType, 0, static_cast<int>(vertexCount));
	}
	mVertexBuffer->Deactivate();
}

void KIVOMesh::DrawIndexed(uint32_t vertexCount) {
	// GL would read vertices past the buffer's end for an index beyond them
	if (!IndicesFit(vertexCount)) {
		if (!mToldIndices) KIVOLogPrintf("KIVOMesh: an index names no vertex of %u: nothing drawn\n", vertexCount);
		mToldIndices = true;
		return;
	}
	if (!mIndexBuffer->Activate()) return;
	// With an index buffer bound, the null pointer is an offset of 0 into it; the short type
	// matches the uint16_t indices that IndicesFit reads.
	qglDrawElements(mPrimType, static_cast<int>(mIndexBuffer->GetIndexCount()), QGL_UNSIGNED_SHORT, nullptr);
	mIndexBuffer->Deactivate();
}

// Scans the indices on each indexed draw, stopping at the first bad one, so the cost grows with
// their count. With 4 vertices, index 3 passes and 4 fails; an empty index list passes.
bool KIVOMesh::IndicesFit(uint32_t vertexCount) {
	const uint16_t* indices = mIndexBuffer->GetIndices();
	const uint32_t count = mIndexBuffer->GetIndexCount();
	for (uint32_t i = 0; i < count; ++i) {
		if (indices[i] >= vertexCount) return false;
	}
	return true;
}

int KIVOMesh::_setIndexBuffer(lua_State* L) {
	KIVOLuaState state(L);
	KIVOMesh* self = KIVOLogMgr::LuaSetup<KIVOMesh>(state, "U");
	if (self) self->SetIndexBuffer(state.GetLuaObject<KIVOIndexBuffer>(2, true));
	return 0;
}

int KIVOMesh::_setPenWidth(lua_State* L) {
	KIVOLuaState state(L);
	KIVOMesh* self = KIVOLogMgr::LuaSetup<KIVOMesh>(state, "UN");
	if (self) self->mPenWidth = state.ReadValue<float>(2, 1);
	return 0;
}

int KIVOMesh::_setPointSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOMesh* self = KIVOLogMgr::LuaSetup<KIVOMesh>(state, "UN");
	if (self) self->mPointSize = state.ReadValue<float>(2, 1);
	return 0;
}

int KIVOMesh::_setPrimType(lua_State* L) {
	KIVOLuaState state(L);
	KIVOMesh* self = KIVOLogMgr::LuaSetup<KIVOMesh>(state, "UN");
	// Any number is stored here; an unusable one shows up only when the mesh is drawn.
	if (self) self->SetPrimType(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOMesh::_setVertexBuffer(lua_State* L) {
	KIVOLuaState state(L);
	KIVOMesh* self = KIVOLogMgr::LuaSetup<KIVOMesh>(state, "U");
	if (self) self->SetVertexBuffer(state.GetLuaObject<KIVOVertexBuffer>(2, true));
	return 0;
}
