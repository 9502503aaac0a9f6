#include "kivo-sim/decks/KIVOGfxQuadDeck2D.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/decks/KIVOQuadCornersLua.h"

KIVOGfxQuadDeck2D::KIVOGfxQuadDeck2D() {
	SimpleRTTI<KIVODeck>(this);
	SetContentMask(1);
}

KIVOGfxQuadDeck2D::~KIVOGfxQuadDeck2D() {
	mQuads.Clear();
}

KIVOLuaClass* KIVOGfxQuadDeck2D::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOGfxQuadDeck2D>::Get();
}

void KIVOGfxQuadDeck2D::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOGfxQuadDeck2D>::Get()->FinishRegistration();
}

void KIVOGfxQuadDeck2D::FillInterfaceTable(KIVOLuaState& state) {
	KIVODeck::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"reserve", _reserve},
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

bool KIVOGfxQuadDeck2D::Reserve(uint32_t count) {
	if (!ReserveItems(mQuads, count)) return false;
	for (uint32_t i = 0; i < count; ++i) {
		mQuads.Elem(i).SetRect(-0.5f, -0.5f, 0.5f, 0.5f);
		mQuads.Elem(i).SetUVRect(0.0f, 1.0f, 1.0f, 0.0f);
	}
	return true;
}

QXBox KIVOGfxQuadDeck2D::ComputeDeckBounds() {
	// the origin is always inside, however far the quads lie from it
	QXMetaRect<float> rect;
	rect.Init(0, 0, 0, 0);
	for (uint32_t i = 0; i < mQuads.Size(); ++i) rect.Grow(mQuads.Elem(i).GetVtxBounds());
	return FlatBox(rect);
}

QXBox KIVOGfxQuadDeck2D::ComputeItemBounds(uint32_t item) {
	if (!mQuads.Size()) return ZeroBox();
	return FlatBox(mQuads.Elem(WrapItem(item, mQuads.Size())).GetVtxBounds());
}

void KIVOGfxQuadDeck2D::DrawItemAt(uint32_t item, float xOff, float yOff, float zOff, float xScale, float yScale,
	float) {
	KIVOQuadBrush::BeginDeckQuads();
	if (!mQuads.Size()) return;
	mQuads.Elem(WrapItem(item, mQuads.Size())).Draw(xOff, yOff, zOff, xScale, yScale);
}

KIVOQuadBrush* KIVOGfxQuadDeck2D::BrushFromLua(KIVOLuaState& state, KIVOGfxQuadDeck2D& self) {
	// setters name items exactly: no wrap here
	const uint32_t element = state.ReadValue<uint32_t>(2, 0) - 1;
	if (!KIVOLogMgr::VerifyIndex(element, self.mQuads.Size(), state)) return nullptr;
	return &self.mQuads.Elem(element);
}

int KIVOGfxQuadDeck2D::_reserve(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuadDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuadDeck2D>(state, "UN");
	if (!self) return 0;
	self->Reserve(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOGfxQuadDeck2D::_setQuad(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuadDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuadDeck2D>(state, "UNNNNNNNNN");
	KIVOQuadBrush* brush = self ? BrushFromLua(state, *self) : nullptr;
	if (!brush) return 0;
	const KIVOQuadCornersLua quad(state, 3);
	brush->SetVerts(quad.mCorners[0], quad.mCorners[1], quad.mCorners[2], quad.mCorners[3]);
	self->InvalidateBounds();
	return 0;
}

int KIVOGfxQuadDeck2D::_setRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuadDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuadDeck2D>(state, "UNNNNN");
	KIVOQuadBrush* brush = self ? BrushFromLua(state, *self) : nullptr;
	if (!brush) return 0;
	const QXMetaRect<float> rect = state.GetRect<float>(3);
	brush->SetRect(rect.xMin, rect.yMin, rect.xMax, rect.yMax);
	self->InvalidateBounds();
	return 0;
}

int KIVOGfxQuadDeck2D::_setUVQuad(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuadDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuadDeck2D>(state, "UNNNNNNNNN");
	KIVOQuadBrush* brush = self ? BrushFromLua(state, *self) : nullptr;
	if (!brush) return 0;
	const KIVOQuadCornersLua quad(state, 3);
	brush->SetUVs(quad.mCorners[0], quad.mCorners[1], quad.mCorners[2], quad.mCorners[3]);
	return 0;
}

int KIVOGfxQuadDeck2D::_setUVRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuadDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuadDeck2D>(state, "UNNNNN");
	KIVOQuadBrush* brush = self ? BrushFromLua(state, *self) : nullptr;
	if (!brush) return 0;
	const QXMetaRect<float> rect = state.GetRect<float>(3);
	brush->SetUVRect(rect.xMin, rect.yMin, rect.xMax, rect.yMax);
	return 0;
}

int KIVOGfxQuadDeck2D::_transform(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuadDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuadDeck2D>(state, "UU");
	const QXMetaAffine3D<float>* transform = self ? TransformFromLua(state, 2) : nullptr;
	if (!transform) return 0;
	for (uint32_t i = 0; i < self->mQuads.Size(); ++i) self->mQuads.Elem(i).TransformVerts(*transform);
	self->InvalidateBounds();
	return 0;
}

int KIVOGfxQuadDeck2D::_transformUV(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuadDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuadDeck2D>(state, "UU");
	const QXMetaAffine3D<float>* transform = self ? TransformFromLua(state, 2) : nullptr;
	if (!transform) return 0;
	for (uint32_t i = 0; i < self->mQuads.Size(); ++i) self->mQuads.Elem(i).TransformUVs(*transform);
	return 0;
}
