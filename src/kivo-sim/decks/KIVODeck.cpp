/*
 * Resolves a deck index for drawing and for bounds: the remapper goes first, then the flags are
 * split off, and the item number that remains goes to the virtual methods of the deck kind. Item
 * boxes may come from a bounds deck instead, while the box of the whole deck is computed on demand
 * and cached. Decks that hold other decks let them go through one list shared by the file.
 */
#include "kivo-sim/decks/KIVODeck.h"

#include "kivo-core/KIVOLuaState.h"
#include "kivo-sim/decks/KIVOBoundsDeck.h"
#include "kivo-sim/decks/KIVODeckRemapper.h"
#include "kivo-sim/gfx/KIVOShader.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "kivo-sim/gfx/KIVOTexture.h"
#include "kivo-sim/nodes/KIVOUpwardCalls.h"

#include <vector>

namespace {

// Mirrors a box for the flips of an index, keeping min <= max.
void FlipBox(QXBox& box, uint32_t index) {
	if (!(index & KIVODeck::INDEX_FLIP_MASK)) return;
	box.Scale(QXMetaVec3D<float>((index & KIVODeck::INDEX_X_FLIP) ? -1.0f : 1.0f,
		(index & KIVODeck::INDEX_Y_FLIP) ? -1.0f : 1.0f, 1.0f));
	// Scaling by -1 swaps the ends: 1 .. 3 becomes -1 .. -3, which this reorders to -3 .. -1.
	box.Bless();
}

// Decks let go by a release in progress, waiting for its loop.
std::vector<KIVODeck*> sDecksToRelease;
// True while an outer ReleaseDeck empties the list; calls nested in it only add to the list.
bool sReleasingDecks = false;

} // namespace

KIVODeck::KIVODeck() {
	SimpleRTTI<KIVOLuaObject>(this);
	mMaxBounds.Init(0, 0, 0, 0, 0, 0);
}

KIVODeck::~KIVODeck() {
	// the targets are let go through our ref table while it still stands
	ReleaseDeck(mBoundsDeck);
	mShader.Set(*this, nullptr);
	mTexture.Set(*this, nullptr);
}

void KIVODeck::ReleaseDeck(KIVOLuaSharedPtr<KIVODeck>& slot) {
	KIVODeck* deck = slot.Get();
	// a deck holding itself holds no reference to let go
	if (!deck || (deck == this)) {
		slot.Set(*this, nullptr);
		return;
	}
	// our own hold keeps the deck through the unpin; dropping it may delete it
	deck->AddRef();
	slot.Set(*this, nullptr);
	sDecksToRelease.push_back(deck);
	// If A holds B and B holds C, dropping B below runs its destructor, which lists C and returns
	// here; the outer loop then drops C.
	if (sReleasingDecks) return;
	sReleasingDecks = true;
	while (!sDecksToRelease.empty()) {
		KIVODeck* next = sDecksToRelease.back();
		// Taken off before the drop, because the drop can push further decks onto the list.
		sDecksToRelease.pop_back();
		next->DropRef();
	}
	sReleasingDecks = false;
}

void KIVODeck::Draw(uint32_t index, KIVODeckRemapper* remapper) {
	Draw(index, remapper, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
}

void KIVODeck::Draw(uint32_t index, KIVODeckRemapper* remapper, float xOff, float yOff, float zOff, float xScale,
	float yScale, float zScale) {
	if (remapper) index = remapper->Remap(index);
	// Tested after remapping, so an entry can hide an item. A lone flip flag is not 0 and goes on
	// as item 0.
	if (!index || (index & INDEX_HIDE)) return;
	// a flip mirrors the item about its origin, which the offset places
	if (index & INDEX_X_FLIP) xScale = -xScale;
	if (index & INDEX_Y_FLIP) yScale = -yScale;
	// Index 0x20000005 arrives here as item 5 with xScale negated.
	DrawItemAt(index & INDEX_ITEM_MASK, xOff, yOff, zOff, xScale, yScale, zScale);
}

QXBox KIVODeck::GetBounds(uint32_t index, KIVODeckRemapper* remapper) {
	if (remapper) index = remapper->Remap(index);
	// The hide flag is not looked at, so a hidden item still has its box.
	const uint32_t item = index & INDEX_ITEM_MASK;
	// Asks the bounds deck for the plain item box: the index is already remapped, and the flips
	// are applied once, below.
	QXBox box = mBoundsDeck ? mBoundsDeck->ComputeItemBounds(item) : ComputeItemBounds(item);
	FlipBox(box, index);
	return box;
}

QXBox KIVODeck::GetBounds() {
	if (mBoundsDirty) {
		mMaxBounds = ComputeDeckBounds();
		QXBox mirror = mMaxBounds;
		mirror.Scale(-1.0f);
		mirror.Bless();
		// A box of 1 .. 3 on an axis has the mirror -3 .. -1, and together they give -3 .. 3.
		mMaxBounds.Grow(mirror);
		mBoundsDirty = false;
	}
	return mMaxBounds;
}

bool KIVODeck::ItemContains(uint32_t index, KIVODeckRemapper* remapper, const QXMetaVec2D<float>& point) {
	// Depth plays no part: the point is tested against the x and y extent only.
	return GetBounds(index, remapper).GetRect(QXBox::PLANE_XY).Contains(point);
}

void KIVODeck::FillGfxState(KIVODeckGfxState& state) {
	if (mShader) {
		state.SetShader(mShader);
	} else if (KIVOShaderMgr* shaderMgr = KIVOShaderMgr::Find()) {
		// Without a shader of its own the deck proposes its default one; with no manager either,
		// the state keeps what it had.
		state.SetShader(&shaderMgr->GetShader(mDefaultShaderID));
	}
	state.SetTexture(mTexture);
}

void KIVODeck::DrawItemAt(uint32_t, float, float, float, float, float, float) {
}

void KIVODeck::FillInterfaceTable(KIVOLuaState& state) {
	KIVOLuaObject::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"setBoundsDeck", _setBoundsDeck},
		{"setShader", _setShader},
		{"setTexture", _setTexture},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

const QXMetaAffine3D<float>* KIVODeck::TransformFromLua(KIVOLuaState& state, int index) {
	return KIVOUpwardCalls::TransformFromLua(state, index);
}

int KIVODeck::_setBoundsDeck(lua_State* L) {
	KIVOLuaState state(L);
	KIVODeck* self = KIVOLogMgr::LuaSetup<KIVODeck>(state, "U");
	if (!self) return 0;
	self->SetBoundsDeck(state.GetLuaObject<KIVOBoundsDeck>(2, true));
	return 0;
}

int KIVODeck::_setShader(lua_State* L) {
	KIVOLuaState state(L);
	KIVODeck* self = KIVOLogMgr::LuaSetup<KIVODeck>(state, "UU");
	if (!self) return 0;
	self->SetShader(state.GetLuaObject<KIVOShader>(2, true));
	return 0;
}

int KIVODeck::_setTexture(lua_State* L) {
	KIVOLuaState state(L);
	KIVODeck* self = KIVOLogMgr::LuaSetup<KIVODeck>(state, "U");
	if (!self) return 0;
	KIVOGfxState* texture = KIVOTexture::AffirmFromLua(state, 2);
	// A null goes through as well, clearing the texture, and the script then gets no return value.
	self->SetTexture(texture);
	if (!texture) return 0;
	state.Push(static_cast<KIVOLuaObject*>(texture));
	return 1;
}
