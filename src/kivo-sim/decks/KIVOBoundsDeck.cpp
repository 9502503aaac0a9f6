/*
 * Answers bounds queries from two arrays that scripts fill: a map from item to box number, and the
 * boxes themselves. A lookup wraps the item number first and the box number after it, so any item
 * finds a box once both arrays hold entries. Scripts must reserve before they set, since the
 * setters ignore positions past the reserved size, and reserving again resets every element.
 */
#include "kivo-sim/decks/KIVOBoundsDeck.h"

#include "kivo-core/KIVOLuaClass.h"

KIVOBoundsDeck::KIVOBoundsDeck() {
	SimpleRTTI<KIVODeck>(this);
}

KIVOBoundsDeck::~KIVOBoundsDeck() {
	mBoundsArray.Clear();
	mIndexMap.Clear();
}

KIVOLuaClass* KIVOBoundsDeck::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOBoundsDeck>::Get();
}

void KIVOBoundsDeck::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOBoundsDeck>::Get()->FinishRegistration();
}

void KIVOBoundsDeck::FillInterfaceTable(KIVOLuaState& state) {
	KIVODeck::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"reserveBounds", _reserveBounds},
		{"reserveIndices", _reserveIndices},
		{"setBounds", _setBounds},
		{"setIndex", _setIndex},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

bool KIVOBoundsDeck::ReserveBounds(uint32_t count) {
	if (!ReserveItems(mBoundsArray, count)) return false;
	// an ordered unit cube until the script sets the box
	for (uint32_t i = 0; i < count; ++i) mBoundsArray.Elem(i).Init(-0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f);
	return true;
}

bool KIVOBoundsDeck::ReserveIndices(uint32_t count) {
	if (!ReserveItems(mIndexMap, count)) return false;
	for (uint32_t i = 0; i < count; ++i) mIndexMap.Elem(i) = i;
	return true;
}

QXBox KIVOBoundsDeck::ComputeDeckBounds() {
	// every box counts, whether an item uses it or not
	if (!mBoundsArray.Size()) return ZeroBox();
	// Starting from the first box, not from a zero box, keeps the origin out unless a box reaches
	// it.
	QXBox bounds = mBoundsArray.Elem(0);
	for (uint32_t i = 1; i < mBoundsArray.Size(); ++i) bounds.Grow(mBoundsArray.Elem(i));
	return bounds;
}

QXBox KIVOBoundsDeck::ComputeItemBounds(uint32_t item) {
	if (!mIndexMap.Size() || !mBoundsArray.Size()) return ZeroBox();
	// box numbers are not checked when set: they wrap here
	const uint32_t box = mIndexMap.Elem(WrapItem(item, mIndexMap.Size()));
	// With 4 map entries and 3 boxes, item 6 reads entry (6 - 1) % 4 = 1; if that holds 5, the
	// result is box 5 % 3 = 2.
	return mBoundsArray.Elem(box % mBoundsArray.Size());
}

int KIVOBoundsDeck::_reserveBounds(lua_State* L) {
	KIVOLuaState state(L);
	KIVOBoundsDeck* self = KIVOLogMgr::LuaSetup<KIVOBoundsDeck>(state, "UN");
	if (!self) return 0;
	self->ReserveBounds(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOBoundsDeck::_reserveIndices(lua_State* L) {
	KIVOLuaState state(L);
	KIVOBoundsDeck* self = KIVOLogMgr::LuaSetup<KIVOBoundsDeck>(state, "UN");
	if (!self) return 0;
	self->ReserveIndices(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOBoundsDeck::_setBounds(lua_State* L) {
	KIVOLuaState state(L);
	KIVOBoundsDeck* self = KIVOLogMgr::LuaSetup<KIVOBoundsDeck>(state, "UN");
	if (!self) return 0;
	// Scripts count from 1; a 0 wraps to 2^32 - 1 and fails the size test.
	const uint32_t box = state.ReadValue<uint32_t>(2, 0) - 1;
	if (box >= self->mBoundsArray.Size()) return 0;
	QXBox bounds = state.ReadBox(3);
	// Puts min below max on each axis, as Grow and the flips expect of a stored box.
	bounds.Bless();
	self->mBoundsArray.Elem(box) = bounds;
	self->InvalidateBounds();
	return 0;
}

int KIVOBoundsDeck::_setIndex(lua_State* L) {
	KIVOLuaState state(L);
	KIVOBoundsDeck* self = KIVOLogMgr::LuaSetup<KIVOBoundsDeck>(state, "UN");
	if (!self) return 0;
	const uint32_t entry = state.ReadValue<uint32_t>(2, 0) - 1;
	// The deck box covers all boxes whatever the map says, so it stays valid here.
	if (entry < self->mIndexMap.Size()) self->mIndexMap.Elem(entry) = state.ReadValue<uint32_t>(3, 1) - 1;
	return 0;
}
