/*
 * Builds each item from several textured quads held in shared arrays. An item number selects a
 * sprite, the sprite names a run of pairs, and each pair joins a UV quad to a corner quad.
 * ForEachPair is the one walk over that chain; drawing, item bounds and hit tests pass it their
 * own visitor. The arrays must be reserved before they are linked, because SetList and SetPair do
 * nothing while an array they refer to is empty.
 */
#include "kivo-sim/decks/KIVOGfxQuadListDeck2D.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/decks/KIVODeckRemapper.h"
#include "kivo-sim/decks/KIVOQuadBrush.h"

namespace {

// The 0-based number a script's 1-based one at the position names, checked
// against the array with its message.
template <typename T>
bool VerifyLuaIndex(const KIVOLuaState& state, int index, const QXLeanArray<T>& array, uint32_t& element) {
	// Script number 1 becomes 0. A 0 wraps to 0xFFFFFFFF, which lies past the end of an array of
	// any size, so it cannot pass for the first element.
	element = state.ReadValue<uint32_t>(index, 0) - 1;
	return KIVOLogMgr::VerifyIndex(element, array.Size(), state);
}

} // namespace

KIVOGfxQuadListDeck2D::KIVOGfxQuadListDeck2D() {
	SimpleRTTI<KIVODeck>(this);
	SetContentMask(1);
}

KIVOGfxQuadListDeck2D::~KIVOGfxQuadListDeck2D() {
	mUVQuads.Clear();
	mQuads.Clear();
	mPairs.Clear();
	mSprites.Clear();
}

KIVOLuaClass* KIVOGfxQuadListDeck2D::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOGfxQuadListDeck2D>::Get();
}

void KIVOGfxQuadListDeck2D::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOGfxQuadListDeck2D>::Get()->FinishRegistration();
}

void KIVOGfxQuadListDeck2D::FillInterfaceTable(KIVOLuaState& state) {
	KIVODeck::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"reserveLists", _reserveLists},
		{"reservePairs", _reservePairs},
		{"reserveQuads", _reserveQuads},
		{"reserveUVQuads", _reserveUVQuads},
		{"setList", _setList},
		{"setPair", _setPair},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
	KIVOQuadArrayMethods<KIVOGfxQuadListDeck2D>::Register(state);
}

bool KIVOGfxQuadListDeck2D::ReserveLists(uint32_t count) {
	if (!ReserveItems(mSprites, count)) return false;
	// A fresh sprite has a run of 0 pairs, so its item draws nothing until SetList fills it;
	// reserving again also clears the lists set before.
	for (uint32_t i = 0; i < count; ++i) mSprites.Elem(i) = ZKSprite();
	return true;
}

bool KIVOGfxQuadListDeck2D::ReservePairs(uint32_t count) {
	if (!ReserveItems(mPairs, count)) return false;
	// A fresh pair names UV quad 0 and quad 0, not nothing: a list that covers it draws those two
	// once both arrays have elements.
	for (uint32_t i = 0; i < count; ++i) mPairs.Elem(i) = ZKSpritePair();
	return true;
}

bool KIVOGfxQuadListDeck2D::ReserveQuadArray(KIVOGfxQuadListDeck2D& self, QXLeanArray<QXQuad>& quads,
	uint32_t count) {
	if (!self.ReserveItems(quads, count)) return false;
	for (uint32_t i = 0; i < count; ++i) quads.Elem(i).Init(0, 0, 0, 0);
	return true;
}

bool KIVOGfxQuadListDeck2D::ReserveQuads(uint32_t count) {
	return ReserveQuadArray(*this, mQuads, count);
}

bool KIVOGfxQuadListDeck2D::ReserveUVQuads(uint32_t count) {
	return ReserveQuadArray(*this, mUVQuads, count);
}

// Out-of-range numbers wrap: with 4 sprites, list 5 changes sprite 1. The count is stored as
// given, so a run longer than the pair array goes round it again.
void KIVOGfxQuadListDeck2D::SetList(uint32_t list, uint32_t basePair, uint32_t totalPairs) {
	if (!mSprites.Size() || !mPairs.Size()) return;
	ZKSprite& sprite = mSprites.Elem(list % mSprites.Size());
	sprite.mBasePair = basePair % mPairs.Size();
	sprite.mTotalPairs = totalPairs;
}

void KIVOGfxQuadListDeck2D::SetPair(uint32_t pair, uint32_t uvQuad, uint32_t quad) {
	// The modulo below would divide by zero on an empty array, so all three must be reserved
	// before pairs are set.
	if (!mPairs.Size() || !mUVQuads.Size() || !mQuads.Size()) return;
	ZKSpritePair& entry = mPairs.Elem(pair % mPairs.Size());
	entry.mUVQuadID = uvQuad % mUVQuads.Size();
	entry.mQuadID = quad % mQuads.Size();
}

void KIVOGfxQuadListDeck2D::SetQuad(uint32_t quad, const QXQuad& corners) {
	// Unlike SetPair, a number past the end is ignored here and does not wrap onto another quad.
	if (quad >= mQuads.Size()) return;
	mQuads.Elem(quad) = corners;
	// The deck and item bounds are computed from mQuads, so moved corners make earlier results
	// stale. SetUVQuad has no such call because UVs take no part in the bounds.
	InvalidateBounds();
}

void KIVOGfxQuadListDeck2D::SetUVQuad(uint32_t uvQuad, const QXQuad& corners) {
	if (uvQuad < mUVQuads.Size()) mUVQuads.Elem(uvQuad) = corners;
}

// The visitor returns true to go on and false to stop the walk early. Skipped pairs still use up
// their place in the run, so the count is of pairs looked at, not of pairs visited.
template <typename VISIT>
void KIVOGfxQuadListDeck2D::ForEachPair(uint32_t item, VISIT visit) const {
	if (!mSprites.Size() || !mPairs.Size()) return;
	const ZKSprite& sprite = mSprites.Elem(WrapItem(item, mSprites.Size()));
	for (uint32_t k = 0; k < sprite.mTotalPairs; ++k) {
		// The modulo wraps the run: base 3 with 3 pairs in an array of 4 visits pairs 3, 0 and 1.
		// SetList already reduced the base, but the pair array may have been reserved smaller
		// since then.
		const ZKSpritePair& pair = mPairs.Elem((sprite.mBasePair + k) % mPairs.Size());
		// a reserve may have shrunk an array since the pair was set
		if (pair.mUVQuadID >= mUVQuads.Size() || pair.mQuadID >= mQuads.Size()) continue;
		if (!visit(pair)) return;
	}
}

QXBox KIVOGfxQuadListDeck2D::ComputeDeckBounds() {
	// every quad counts, whether a pair uses it or not
	QXMetaRect<float> rect;
	rect.Init(0, 0, 0, 0);
	for (uint32_t i = 0; i < mQuads.Size(); ++i) rect.Grow(mQuads.Elem(i).GetBounds());
	return FlatBox(rect);
}

QXBox KIVOGfxQuadListDeck2D::ComputeItemBounds(uint32_t item) {
	bool any = false;
	QXMetaRect<float> rect;
	rect.Init(0, 0, 0, 0);
	ForEachPair(item, [&](const ZKSpritePair& pair) {
		const QXMetaRect<float> quad = mQuads.Elem(pair.mQuadID).GetBounds();
		// The first quad replaces the starting rectangle, so the origin does not count as it does
		// in the deck bounds. One quad spanning 2 to 3 gives 2 to 3, not 0 to 3.
		if (any) {
			rect.Grow(quad);
		} else {
			rect = quad;
		}
		any = true;
		return true;
	});
	return any ? FlatBox(rect) : ZeroBox();
}

void KIVOGfxQuadListDeck2D::DrawItemAt(uint32_t item, float xOff, float yOff, float zOff, float xScale,
	float yScale, float) {
	if (!mSprites.Size() || !mPairs.Size()) return;
	KIVOQuadBrush::BeginDeckQuads();
	// later pairs paint over earlier ones
	ForEachPair(item, [&](const ZKSpritePair& pair) {
		// A temporary brush joins the two halves, since the same corners may be used with other
		// UVs. Corner i of the UV quad goes with corner i of the drawn quad.
		KIVOQuadBrush brush;
		const QXQuad& uv = mUVQuads.Elem(pair.mUVQuadID);
		const QXQuad& quad = mQuads.Elem(pair.mQuadID);
		brush.SetUVs(uv.corners[0], uv.corners[1], uv.corners[2], uv.corners[3]);
		brush.SetVerts(quad.corners[0], quad.corners[1], quad.corners[2], quad.corners[3]);
		brush.Draw(xOff, yOff, zOff, xScale, yScale);
		return true;
	});
}

bool KIVOGfxQuadListDeck2D::ItemContains(uint32_t index, KIVODeckRemapper* remapper,
	const QXMetaVec2D<float>& point) {
	// Remapping comes before the mask below, because the entry found may carry flag bits of its
	// own besides the item number.
	if (remapper) index = remapper->Remap(index);
	// flips and hide do not matter: the quads are tested as stored
	bool inside = false;
	ForEachPair(index & INDEX_ITEM_MASK, [&](const ZKSpritePair& pair) {
		inside = mQuads.Elem(pair.mQuadID).Contains(point.x, point.y);
		// The first quad that contains the point ends the walk; without this stop a later miss
		// would overwrite the hit.
		return !inside;
	});
	return inside;
}

int KIVOGfxQuadListDeck2D::_reserveLists(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuadListDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuadListDeck2D>(state, "UN");
	if (self) self->ReserveLists(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOGfxQuadListDeck2D::_reservePairs(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuadListDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuadListDeck2D>(state, "UN");
	if (self) self->ReservePairs(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOGfxQuadListDeck2D::_reserveQuads(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuadListDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuadListDeck2D>(state, "UN");
	if (self) self->ReserveQuads(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOGfxQuadListDeck2D::_reserveUVQuads(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuadListDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuadListDeck2D>(state, "UN");
	if (self) self->ReserveUVQuads(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOGfxQuadListDeck2D::_setList(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuadListDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuadListDeck2D>(state, "UNNN");
	if (!self) return 0;
	// The list and first pair turn 0-based while the count passes unchanged: 1, 3, 2 makes sprite
	// 0 draw pairs 2 and 3, given at least 4 pairs.
	self->SetList(state.ReadValue<uint32_t>(2, 0) - 1, state.ReadValue<uint32_t>(3, 0) - 1,
		state.ReadValue<uint32_t>(4, 0));
	return 0;
}

int KIVOGfxQuadListDeck2D::_setPair(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxQuadListDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGfxQuadListDeck2D>(state, "UNNN");
	if (!self) return 0;
	uint32_t pair = 0;
	uint32_t uvQuad = 0;
	uint32_t quad = 0;
	// the first failing check stops the call
	if (!VerifyLuaIndex(state, 2, self->mPairs, pair) || !VerifyLuaIndex(state, 3, self->mUVQuads, uvQuad) ||
		!VerifyLuaIndex(state, 4, self->mQuads, quad)) {
		return 0;
	}
	// The checks above have put all three numbers in range, so the modulo in SetPair leaves them
	// as they are.
	self->SetPair(pair, uvQuad, quad);
	return 0;
}
