#include "kivo-sim/decks/KIVOGfxQuad2D.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/decks/KIVOQuadCornersLua.h"
#include "qx-gfx/qgl.h"

KIVOGfxQuad2D::KIVOGfxQuad2D() {
	SimpleRTTI<KIVODeck>(this);
	SetContentMask(1);
	// a unit square about the origin showing the whole texture upright
	mQuad.SetRect(-0.5f, -0.5f, 0.5f, 0.5f);
	mQuad.SetUVRect(0.0f, 1.0f, 1.0f, 0.0f);
}

KIVOGfxQuad2D::~KIVOGfxQuad2D() {
}

KIVOLuaClass* KIVOGfxQuad2D::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOGfxQuad2D>::Get();
}

void KIVOGfxQuad2D::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOGfxQuad2D>::Get()->FinishRegistration();
}

void KIVOGfxQuad2D::FillClassTable(KIVOLuaState& state) {
	KIVODeck::FillClassTable(state);
	state.SetField(-1, "FILTER_POINT", static_cast<uint32_t>(QGL_NEAREST));
	state.SetField(-1, "FILTER_BILERP", static_cast<uint32_t>(QGL_LINEAR));
}

void KIVOGfxQuad2D::FillInterfaceTable(KIVOLuaState& state) {
	KIVODeck::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"setQuad", _setQuad},
		{"setRect", _setRect},
		{"setUVQuad", _setUVQuad},
		{"setUVRect", _setUVRect},
		{"transform", _transform},
		{"transformUV", _transformUV},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

QXBox KIVOGfxQuad2D::ComputeItemBounds(uint32_t) {
	return FlatBox(mQuad.GetVtxBounds());
}

void KIVOGfxQuad2D::DrawItemAt(uint32_t, float xOff, float yOff, float zOff, float xScale, float yScale, float) {
	KIVOQuadBrush::BeginDeckQuads();
	mQuad.Draw(xOff, yOff, zOff, xScale, yScale);
}

int KIVOGfxQuad2D::_setQuad(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuad2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuad2D>(state, "UNNNNNNNN");
	if (!self) return 0;
	const KIVOQuadCornersLua quad(state, 2);
	self->mQuad.SetVerts(quad.mCorners[0], quad.mCorners[1], quad.mCorners[2], quad.mCorners[3]);
	self->InvalidateBounds();
	return 0;
}

int KIVOGfxQuad2D::_setRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuad2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuad2D>(state, "UNNNN");
	if (!self) return 0;
	const QXMetaRect<float> rect = state.GetRect<float>(2);
	self->mQuad.SetRect(rect.xMin, rect.yMin, rect.xMax, rect.yMax);
	self->InvalidateBounds();
	return 0;
}

int KIVOGfxQuad2D::_setUVQuad(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuad2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuad2D>(state, "UNNNNNNNN");
	if (!self) return 0;
	const KIVOQuadCornersLua quad(state, 2);
	self->mQuad.SetUVs(quad.mCorners[0], quad.mCorners[1], quad.mCorners[2], quad.mCorners[3]);
	return 0;
}

int KIVOGfxQuad2D::_setUVRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuad2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuad2D>(state, "UNNNN");
	if (!self) return 0;
	const QXMetaRect<float> rect = state.GetRect<float>(2);
	self->mQuad.SetUVRect(rect.xMin, rect.yMin, rect.xMax, rect.yMax);
	return 0;
}

int KIVOGfxQuad2D::_transform(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuad2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuad2D>(state, "UU");
	if (!self) return 0;
	if (const QXMetaAffine3D<float>* transform = TransformFromLua(state, 2)) {
		self->mQuad.TransformVerts(*transform);
		self->InvalidateBounds();
	}
	return 0;
}

int KIVOGfxQuad2D::_transformUV(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuad2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuad2D>(state, "UU");
	if (!self) return 0;
	if (const QXMetaAffine3D<float>* transform = TransformFromLua(state, 2)) self->mQuad.TransformUVs(*transform);
	return 0;
}
