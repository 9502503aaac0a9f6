/*
 * Draws rectangular cuts of a tile grid as the items of a deck, passing the tile value of a cell
 * to an inner deck as its index. Brushes, grid, inner deck and remapper arrive through the script
 * functions at the end, and a change of brush, grid or inner deck calls for new bounds. Filling
 * the graphics state and drawing both reach into the inner deck, which may itself be a grid deck,
 * so both first take a Visit. The visits share a counter and a busy flag per deck, which ends
 * loops and deep chains.
 */
#include "kivo-sim/decks/KIVOGridDeck2D.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/decks/KIVODeckRemapper.h"
#include "kivo-sim/decks/KIVOGrid.h"
#include "qx-util/maths/QXSaturate.h"

namespace {

int SaturatedCell(int64_t value) {
	return QXSaturate<int32_t>(static_cast<double>(value));
}

// Grid decks being reached through right now, outermost first: the draw and
// the state fill recurse once per inner deck.
uint32_t sNestedGridDecks = 0;

} // namespace

KIVOGridDeck2D::KIVOGridDeck2D() {
	SimpleRTTI<KIVODeck>(this);
	SetContentMask(1);
}

KIVOGridDeck2D::~KIVOGridDeck2D() {
	mGrid.Set(*this, nullptr);
	ReleaseDeck(mDeck);
	mRemapper.Set(*this, nullptr);
}

// The busy test comes first, so a deck that reaches itself is refused without the nesting message.
// A refused visit changes neither the flag nor the counter.
KIVOGridDeck2D::Visit::Visit(KIVOGridDeck2D& deck) : mDeck(deck) {
	if (deck.mVisiting) return;
	if (sNestedGridDecks >= MAX_NESTING) {
		if (!deck.mToldNesting) {
			KIVOLogPrintf("KIVOGridDeck2D: inner decks nest deeper than %u: the deeper ones are left out\n", MAX_NESTING);
		}
		deck.mToldNesting = true;
		return;
	}
	deck.mVisiting = true;
	++sNestedGridDecks;
	mEntered = true;
}

KIVOGridDeck2D::Visit::~Visit() {
	// A refused visit has nothing to undo. Clearing the flag here would mark the deck free while
	// the outer visit is still inside it.
	if (!mEntered) return;
	mDeck.mVisiting = false;
	--sNestedGridDecks;
}

KIVOLuaClass* KIVOGridDeck2D::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOGridDeck2D>::Get();
}

void KIVOGridDeck2D::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOGridDeck2D>::Get()->FinishRegistration();
}

void KIVOGridDeck2D::FillInterfaceTable(KIVOLuaState& state) {
	KIVODeck::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"reserveBrushes", _reserveBrushes},
		{"setBrush", _setBrush},
		{"setDeck", _setDeck},
		{"setGrid", _setGrid},
		{"setRemapper", _setRemapper},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOGridDeck2D::FillGfxState(KIVODeckGfxState& state) {
	const Visit visit(*this);
	if (!visit) return;
	// The inner deck goes first, so what this deck sets afterwards lands on top of it.
	if (mDeck) mDeck->FillGfxState(state);
	// never the default shader preset: the inner deck's stands unless ours is set
	state.SetShader(mShader);
	state.SetTexture(mTexture);
}

// The array does not grow here: with 3 brushes reserved, indices 1 to 3 are stored and 4 is
// dropped silently.
void KIVOGridDeck2D::SetBrush(uint32_t index, const KIVOGridDeckBrush& brush) {
	// unsigned: index 0 is past the end too
	if ((index - 1) >= mBrushes.Size()) return;
	mBrushes.Elem(index - 1) = brush;
	InvalidateBounds();
}

void KIVOGridDeck2D::SetGrid(KIVOGrid* grid) {
	mGrid.Set(*this, grid);
	InvalidateBounds();
}

void KIVOGridDeck2D::SetDeck(KIVODeck* deck) {
	mDeck.Set(*this, deck);
	InvalidateBounds();
}

QXBox KIVOGridDeck2D::ComputeDeckBounds() {
	if (!mBrushes.Size()) return ZeroBox();
	// Starting from item 1 instead of a zero box keeps the origin out of the bounds when no brush
	// covers it.
	QXBox bounds = ComputeItemBounds(1);
	for (uint32_t item = 2; item <= mBrushes.Size(); ++item) bounds.Grow(ComputeItemBounds(item));
	return bounds;
}

QXBox KIVOGridDeck2D::ComputeItemBounds(uint32_t item) {
	if (!mGrid || !mBrushes.Size()) return ZeroBox();
	const KIVOGridDeckBrush& brush = mBrushes.Elem(WrapItem(item, mBrushes.Size()));
	QXMetaRect<float> rect = mGrid->GetCellRangeRect(brush.mMin, brush.mMax);
	// Moves the range so that its corner lies at the brush offset. On a rectangular grid of 10 x
	// 10 cells, cells (2, 1) to (3, 1) cover x 20 to 40; an offset of 5 shifts them to 5 to 25.
	rect.Offset(brush.mOffset.x - rect.xMin, brush.mOffset.y - rect.yMin);
	return FlatBox(rect);
}

void KIVOGridDeck2D::DrawItemAt(uint32_t item, float xOff, float yOff, float zOff, float xScale, float yScale,
	float) {
	if (!mBrushes.Size() || !mGrid || !mDeck || (mGrid->GetCellCount() <= 0)) return;
	const Visit visit(*this);
	if (!visit) return;
	const KIVOGrid& grid = *mGrid;
	const KIVOGridDeckBrush& brush = mBrushes.Elem(WrapItem(item, mBrushes.Size()));
	// The origin below takes the brush's first cell back to the item's place. With tiles and cells
	// 10 wide, a scale of 2 and a first column of 3, the step is 20 and the shift -60; that cell's
	// centre, 35 * 2 = 70, lands 10 right of xOff, half a drawn tile.
	const float xStep = grid.GetTileWidth() * xScale;
	const float yStep = grid.GetTileHeight() * yScale;
	// the brush offset is not scaled
	const float xOrigin = xOff - (static_cast<float>(brush.mMin.x) * xStep) + brush.mOffset.x;
	const float yOrigin = yOff - (static_cast<float>(brush.mMin.y) * yStep) + brush.mOffset.y;
	KIVODeckRemapper* remapper = mRemapper;
	// a brush past the grid's edges draws its wrapped tiles at their own places
	for (int64_t y = brush.mMin.y; y <= brush.mMax.y; ++y) {
		// Both counters are 64-bit because a saturated brush can end at the largest int, where an
		// int counter would overflow on its last step.
		for (int64_t x = brush.mMin.x; x <= brush.mMax.x; ++x) {
			const KIVOCellCoord cell(static_cast<int>(x), static_cast<int>(y));
			const KIVOCellCoord wrapped = grid.WrapCoord(cell.x, cell.y);
			const uint32_t tile = grid.GetTile(wrapped.x, wrapped.y);
			const QXMetaVec2D<float> loc = grid.GetTileLoc(cell, KIVOGridSpace::TILE_CENTER);
			// The item's own z scale is not used: tiles are drawn with 1.
			mDeck->Draw(tile, remapper, (loc.x * xScale) + xOrigin, (loc.y * yScale) + yOrigin, zOff, xStep, yStep,
				1.0f);
		}
	}
}

int KIVOGridDeck2D::_reserveBrushes(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGridDeck2D>(state, "UN");
	if (!self) return 0;
	self->ReserveBrushes(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOGridDeck2D::_setBrush(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGridDeck2D>(state, "UNNNNN");
	if (!self) return 0;
	// A negative index turns into a huge unsigned one, which SetBrush drops.
	const uint32_t index = static_cast<uint32_t>(state.ReadValue<int32_t>(2, 1));
	const int64_t x = static_cast<int64_t>(state.ReadValue<int32_t>(3, 1)) - 1;
	const int64_t y = static_cast<int64_t>(state.ReadValue<int32_t>(4, 1)) - 1;
	// The sizes are unsigned and widened to 64 bits, so the sums below cannot overflow before they
	// saturate. Script x 3 with width 2 becomes columns 2 to 3, counted from 0.
	const int64_t width = state.ReadValue<uint32_t>(5, 0);
	const int64_t height = state.ReadValue<uint32_t>(6, 0);
	KIVOGridDeckBrush brush;
	// width 0 ends the brush before it starts: no cell
	brush.mMin = KIVOCellCoord(SaturatedCell(x), SaturatedCell(y));
	brush.mMax = KIVOCellCoord(SaturatedCell(x + width - 1), SaturatedCell(y + height - 1));
	brush.mOffset = QXMetaVec2D<float>(state.ReadValue<float>(7, 0.0f), state.ReadValue<float>(8, 0.0f));
	self->SetBrush(index, brush);
	return 0;
}

int KIVOGridDeck2D::_setDeck(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGridDeck2D>(state, "U");
	if (!self) return 0;
	self->SetDeck(state.GetLuaObject<KIVODeck>(2, true));
	return 0;
}

int KIVOGridDeck2D::_setGrid(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGridDeck2D>(state, "U");
	if (!self) return 0;
	self->SetGrid(state.GetLuaObject<KIVOGrid>(2, true));
	return 0;
}

int KIVOGridDeck2D::_setRemapper(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridDeck2D* self = KIVOLogMgr::LuaSetup<KIVOGridDeck2D>(state, "U");
	if (!self) return 0;
	self->SetRemapper(state.GetLuaObject<KIVODeckRemapper>(2, true));
	return 0;
}
