/*
 * Draws a tile grid with a tint, an alpha and a scale per cell. These sit in three arrays
 * addressed like the grid's cells, and the tint is an index into a palette that grows on demand. A
 * size change or a load ends in ResetCells, which sets the arrays and the palette back to plain
 * values, so colours have to be set after the size. Draw combines the values of a cell with the
 * device's pen colour. The script functions share four templates, which take the accessor to call
 * as a template argument.
 */
#include "kivo-sim/decks/KIVOGridFancy.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/decks/KIVODeck.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"

namespace {

const QXColorVec WHITE(1.0f, 1.0f, 1.0f, 1.0f);

} // namespace

KIVOGridFancy::KIVOGridFancy() {
	SimpleRTTI<KIVOGrid>(this);
	// If the allocation fails the palette stays empty, and GetPaletteColor still answers white.
	if (mPalette.Init(1)) mPalette.Elem(0) = WHITE;
}

KIVOGridFancy::~KIVOGridFancy() {
	mColors.Clear();
	mPalette.Clear();
	mAlphas.Clear();
	mScales.Clear();
}

KIVOLuaClass* KIVOGridFancy::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOGridFancy>::Get();
}

void KIVOGridFancy::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOGridFancy>::Get()->FinishRegistration();
}

void KIVOGridFancy::FillInterfaceTable(KIVOLuaState& state) {
	KIVOGrid::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"fillAlpha", _fillAlpha},
		{"fillColor", _fillColor},
		{"fillScale", _fillScale},
		{"getAlpha", _getAlpha},
		{"getColor", _getColor},
		{"getPalette", _getPalette},
		{"getScale", _getScale},
		{"setAlpha", _setAlpha},
		{"setColor", _setColor},
		{"setPalette", _setPalette},
		{"setRowAlpha", _setRowAlpha},
		{"setRowColor", _setRowColor},
		{"setRowScale", _setRowScale},
		{"setScale", _setScale},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOGridFancy::ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) {
	// The base class loads first, because the cell arrays are sized for the grid as loaded. A
	// palette set before the load is lost as well.
	KIVOGrid::ReadFromSerializer(state, deserializer);
	// without this every loaded cell would draw with alpha 0 and scale 0
	ResetCells();
}

void KIVOGridFancy::OnSizeChanged() {
	KIVOGrid::OnSizeChanged();
	ResetCells();
}

void KIVOGridFancy::ResetCells() {
	// Emptied before the new entry is made, so no old colour survives even when Init fails.
	mPalette.Clear();
	if (mPalette.Init(1)) mPalette.Elem(0) = WHITE;
	SizeCellArray(mAlphas, 1.0f);
	SizeCellArray(mColors, 0u);
	SizeCellArray(mScales, 1.0f);
}

QXColorVec KIVOGridFancy::GetPaletteColor(uint32_t index) const {
	return (index < mPalette.Size()) ? mPalette.Elem(index) : WHITE;
}

// On a palette of one entry, index 3 asks for 4: entries 1 and 2 become white and entry 3 takes
// the colour. The largest index accepted is 65535.
void KIVOGridFancy::SetPaletteColor(uint32_t index, const QXColorVec& color) {
	// index + 1 entries, counted past 32 bits: the last index asks for 2^32
	const uint64_t needed = static_cast<uint64_t>(index) + 1;
	if (needed > mPalette.Size()) {
		// The larger palette is built apart and swapped in when complete, so a failed allocation
		// leaves the current one as it was. After the swap this local holds the old entries and
		// frees them.
		QXLeanArray<QXColorVec> grown;
		if ((needed > kMaxPaletteSize) || !grown.Init(static_cast<uint32_t>(needed))) {
			KIVOLogPrintf("%s: cannot grow the palette to %llu colours\n", TypeName(),
				static_cast<unsigned long long>(needed));
			return;
		}
		for (uint32_t i = 0; i < grown.Size(); ++i) grown.Elem(i) = (i < mPalette.Size()) ? mPalette.Elem(i) : WHITE;
		mPalette.Swap(grown);
	}
	mPalette.Elem(index) = color;
}

void KIVOGridFancy::Draw(KIVODeck& deck, KIVODeckRemapper* remapper, const KIVOCellCoord& c0, const KIVOCellCoord& c1) {
	if ((GetCellCount() <= 0) || !mTiles.Size()) return;
	const float tileWidth = mTileWidth;
	const float tileHeight = mTileHeight;
	KIVOGfxDevice& device = *KIVOGfxDevice::Get();
	// Read once before the loop. Each tint is multiplied with this saved colour, not with the
	// device's current one, or the tints would pile up from cell to cell.
	const QXColorVec pen = device.GetPenColor();
	for (int64_t y = c0.y; y <= c1.y; ++y) {
		for (int64_t x = c0.x; x <= c1.x; ++x) {
			const KIVOCellCoord cell(static_cast<int>(x), static_cast<int>(y));
			// Values come from the wrapped cell but the place from the unwrapped one, so a range
			// past the edges repeats tiles together with their tints.
			const KIVOCellCoord wrapped = WrapCoord(cell.x, cell.y);
			const uint32_t tile = GetTile(wrapped.x, wrapped.y);
			const uint32_t colorIndex = GetColor(wrapped.x, wrapped.y);
			const float alpha = GetAlpha(wrapped.x, wrapped.y);
			const float scale = GetScale(wrapped.x, wrapped.y);
			// Index 0 bypasses the palette: such a cell stays white even after a script has
			// changed palette entry 0.
			const QXColorVec color =
				colorIndex ? GetPaletteColor(colorIndex).ScaleAlpha(alpha) : QXColorVec(1.0f, 1.0f, 1.0f, alpha);
			device.SetPenColorVec(pen * color);
			const QXMetaVec2D<float> loc = GetTileLoc(cell, TILE_CENTER);
			// The scale changes the size and not the location, which is the tile's centre.
			deck.Draw(tile, remapper, loc.x, loc.y, 0.0f, tileWidth * scale, tileHeight * scale, 1.0f);
		}
	}
	device.SetPenColorVec(pen);
}

//================================================================//
// script face
//================================================================//

template <typename T, void (KIVOGridFancy::*FILL)(T)>
int KIVOGridFancy::FillCells(lua_State* L, T fallback) {
	KIVOLuaState state(L);
	KIVOGridFancy* self = KIVOLogMgr::LuaSetup<KIVOGridFancy>(state, "UN");
	if (!self) return 0;
	(self->*FILL)(state.ReadValue<T>(2, fallback));
	return 0;
}

// Shared body of the cell getters. Script cell (1, 1) is cell (0, 0) here, and a cell outside the
// grid reads as 0.
template <typename T, T (KIVOGridFancy::*GET)(int, int) const>
int KIVOGridFancy::GetCellValue(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridFancy* self = KIVOLogMgr::LuaSetup<KIVOGridFancy>(state, "UNN");
	if (!self) return 0;
	state.Push((self->*GET)(ScriptCell(state, 2), ScriptCell(state, 3)));
	return 1;
}

// Shared body of the cell setters. A cell outside the grid is ignored. A colour index is stored
// without a look at the palette, so one past its end draws white until that entry is set.
template <typename T, void (KIVOGridFancy::*SET)(int, int, T)>
int KIVOGridFancy::SetCellValue(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridFancy* self = KIVOLogMgr::LuaSetup<KIVOGridFancy>(state, "UNNN");
	if (!self) return 0;
	(self->*SET)(ScriptCell(state, 2), ScriptCell(state, 3), state.ReadValue<T>(4, 0));
	return 0;
}

template <typename T, void (KIVOGridFancy::*SET)(int, int, T)>
int KIVOGridFancy::SetRowCells(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridFancy* self = KIVOLogMgr::LuaSetup<KIVOGridFancy>(state, "UN");
	if (!self) return 0;
	// The values go in through the same setters as single cells, so those that fall outside the
	// grid are dropped in the same way.
	SetRowValues<T>(state, 0, [self](int x, int y, T value) { (self->*SET)(x, y, value); });
	return 0;
}

int KIVOGridFancy::_fillAlpha(lua_State* L) {
	return FillCells<float, &KIVOGridFancy::FillAlpha>(L, 1.0f);
}

int KIVOGridFancy::_fillColor(lua_State* L) {
	// The default is 1, not 0: it draws white on a fresh palette too, but follows a later change
	// of entry 1.
	return FillCells<uint32_t, &KIVOGridFancy::FillColor>(L, 1);
}

int KIVOGridFancy::_fillScale(lua_State* L) {
	return FillCells<float, &KIVOGridFancy::FillScale>(L, 1.0f);
}

int KIVOGridFancy::_getAlpha(lua_State* L) {
	return GetCellValue<float, &KIVOGridFancy::GetAlpha>(L);
}

int KIVOGridFancy::_getColor(lua_State* L) {
	return GetCellValue<uint32_t, &KIVOGridFancy::GetColor>(L);
}

// Palette indices are not shifted by one as cell coordinates are: script index 0 is entry 0.
int KIVOGridFancy::_getPalette(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridFancy* self = KIVOLogMgr::LuaSetup<KIVOGridFancy>(state, "UN");
	if (!self) return 0;
	// a negative index reads as a large unsigned one: white
	const QXColorVec color = self->GetPaletteColor(static_cast<uint32_t>(state.ReadValue<int32_t>(2, 1)));
	state.Push(color.r);
	state.Push(color.g);
	state.Push(color.b);
	state.Push(color.a);
	return 4;
}

int KIVOGridFancy::_getScale(lua_State* L) {
	return GetCellValue<float, &KIVOGridFancy::GetScale>(L);
}

int KIVOGridFancy::_setAlpha(lua_State* L) {
	return SetCellValue<float, &KIVOGridFancy::SetAlpha>(L);
}

int KIVOGridFancy::_setColor(lua_State* L) {
	return SetCellValue<uint32_t, &KIVOGridFancy::SetColor>(L);
}

int KIVOGridFancy::_setPalette(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridFancy* self = KIVOLogMgr::LuaSetup<KIVOGridFancy>(state, "UNNNN");
	if (!self) return 0;
	const int32_t index = state.ReadValue<int32_t>(2, 1);
	// a negative index names no entry; as unsigned it would land on one or ask for 2^32
	if (index < 0) return 0;
	// Components left out read as 1, so a colour given without alpha is opaque.
	self->SetPaletteColor(static_cast<uint32_t>(index), state.ReadColor(3, 1.0f, 1.0f, 1.0f, 1.0f));
	return 0;
}

int KIVOGridFancy::_setRowAlpha(lua_State* L) {
	return SetRowCells<float, &KIVOGridFancy::SetAlpha>(L);
}

int KIVOGridFancy::_setRowColor(lua_State* L) {
	return SetRowCells<uint32_t, &KIVOGridFancy::SetColor>(L);
}

int KIVOGridFancy::_setRowScale(lua_State* L) {
	return SetRowCells<float, &KIVOGridFancy::SetScale>(L);
}

int KIVOGridFancy::_setScale(lua_State* L) {
	return SetCellValue<float, &KIVOGridFancy::SetScale>(L);
}
