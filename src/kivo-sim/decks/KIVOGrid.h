#ifndef KIVO_GRID_H
#define KIVO_GRID_H

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-sim/decks/KIVOGridSpace.h"
#include "qx-util/containers/QXLeanArray.h"

#include <cstdint>

class KIVODeck;
class KIVODeckRemapper;
class QXStream;

// A grid space holding one 32-bit tile value (a deck index) per cell, in
// address order. Reads and writes outside the grid never wrap: they read 0
// and write nothing.
class KIVOGrid : public KIVOGridSpace {
public:
	// 4096 x 4096 tiles: a larger map than a game holds at once, and few
	// enough cells that sizing one takes no more than a moment.
	static constexpr int64_t kMaxCells = 1 << 24;

	KIVOGrid();
	~KIVOGrid() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOGrid"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	// "mData" holds the tiles, raw-deflated and in base64.
	void ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) override;
	void WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer) override;
	static void RegisterLuaType();
	// Every cell is 0 afterwards, even when the size stayed.
	void OnSizeChanged() override;

	uint32_t GetTile(int x, int y) const;
	// The tile of a cell inside the grid by its address, without the
	// coordinate checks of GetTile: path searches read it for every step.
	uint32_t GetTileAt(uint32_t addr) const { return (addr < mTiles.Size()) ? mTiles.Elem(addr) : 0; }
	void SetTile(int x, int y, uint32_t value);
	void Fill(uint32_t value) { mTiles.Fill(value); }
	uint32_t GetTileCount() const { return mTiles.Size(); }

	// The tiles' bytes in address order, each value little-endian; the counts
	// the stream reports (0 without a stream).
	uint32_t StreamTilesIn(QXStream* stream);
	uint32_t StreamTilesOut(QXStream* stream);

	// Draws c0 .. c1 row by row, each cell's tile (wrapped into the grid) at
	// the cell's own tile centre, so a repeating grid draws copies beyond
	// its edges.
	virtual void Draw(KIVODeck& deck, KIVODeckRemapper* remapper, const KIVOCellCoord& c0, const KIVOCellCoord& c1);

protected:
	// More than kMaxCells cells are refused, with a message.
	bool AcceptsSize(int width, int height) const override;
	// A per-cell array of the grid's size, filled with the value; empty when
	// the grid has no cells, too many, or they cannot be had (logged).
	template <typename T>
	void SizeCellArray(QXLeanArray<T>& cells, T value) {
		cells.Clear();
		const uint32_t count = CellArraySize();
		if (!count) return;
		if (!cells.Init(count)) {
			KIVOLogPrintf("%s: cannot hold %u cells\n", TypeName(), count);
			return;
		}
		cells.Fill(value);
	}
	// Calls the setter for each value after the row: cells (1, row), (2, row) ...
	template <typename T, typename SETTER>
	static void SetRowValues(KIVOLuaState& state, T fallback, SETTER set) {
		const int y = static_cast<int32_t>(state.ReadValue<uint32_t>(2, 1) - 1u);
		const int top = state.TopIndex();
		for (int index = 3; index <= top; ++index) set(index - 3, y, state.ReadValue<T>(index, fallback));
	}

	QXLeanArray<uint32_t> mTiles;

private:
	// Flag methods: the cell's value changed through its mask, and its value with only those bits.
	static int ChangeTileFlags(lua_State* L, uint32_t (*change)(uint32_t value, uint32_t mask));
	static int StreamTiles(lua_State* L, uint32_t (KIVOGrid::*stream)(QXStream* stream));

	static int _clearTileFlags(lua_State* L);
	static int _fill(lua_State* L);
	static int _getTile(lua_State* L);
	static int _getTileFlags(lua_State* L);
	static int _setRow(lua_State* L);
	static int _setTile(lua_State* L);
	static int _setTileFlags(lua_State* L);
	static int _streamTilesIn(lua_State* L);
	static int _streamTilesOut(lua_State* L);
	static int _toggleTileFlags(lua_State* L);
};

#endif
