/*
 * Keeps an array of independent quads and draws or measures the one an item number selects.
 * Reserve must come first: until then the array is empty, items have zero bounds and nothing is
 * drawn. Item numbers pass through WrapItem before they index the array.
 */
#include "kivo-sim/decks/KIVOGfxQuadDeck2D.h"

#include "kivo-core/KIVOLuaClass.h"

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
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
	KIVOQuadArrayMethods<KIVOGfxQuadDeck2D>::Register(state);
}

bool KIVOGfxQuadDeck2D::Reserve(uint32_t count) {
	if (!ReserveItems(mQuads, count)) return false;
	// Each element is set again, so a second reserve discards the corners and UVs given earlier.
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
	// A single quad spanning 2 to 3 on x therefore gives deck bounds of 0 to 3.
	for (uint32_t i = 0; i < mQuads.Size(); ++i) rect.Grow(mQuads.Elem(i).GetVtxBounds());
	return FlatBox(rect);
}

QXBox KIVOGfxQuadDeck2D::ComputeItemBounds(uint32_t item) {
	// With no quads there is no element for WrapItem to select.
	if (!mQuads.Size()) return ZeroBox();
	return FlatBox(mQuads.Elem(WrapItem(item, mQuads.Size())).GetVtxBounds());
}

void KIVOGfxQuadDeck2D::DrawItemAt(uint32_t item, float xOff, float yOff, float zOff, float xScale, float yScale,
	float) {
	KIVOQuadBrush::BeginDeckQuads();
	if (!mQuads.Size()) return;
	mQuads.Elem(WrapItem(item, mQuads.Size())).Draw(xOff, yOff, zOff, xScale, yScale);
}

int KIVOGfxQuadDeck2D::_reserve(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuadDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuadDeck2D>(state, "UN");
	if (!self) return 0;
	// The result is dropped, so a script gets no return value when the count is refused.
	self->Reserve(state.ReadValue<uint32_t>(2, 0));
	return 0;
}
