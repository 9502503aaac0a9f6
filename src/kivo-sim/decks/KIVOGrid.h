#ifndef KIVO_GRID_H
#define KIVO_GRID_H

#include "kivo-sim/decks/KIVOGridSpace.h"
#include "qx-util/QXLeanArray.h"

#include <cstdint>

class KIVODeck;
class KIVODeckRemapper;

// A grid space holding one 32-bit tile value (a deck index) per cell, in
// address order. Reads and writes outside the grid never wrap: they read 0
// and write nothing.
class KIVOGrid : public KIVOGridSpace {
public:
	KIVOGrid();
	~KIVOGrid() override;

	const char* TypeName() const override { return "KIVOGrid"; }
	// Every cell is 0 afterwards, even when the size stayed.
	void OnSizeChanged() override;

	uint32_t GetTile(int x, int y) const;
	// The tile of a cell inside the grid by its address, without the
	// coordinate checks of GetTile: path searches read it for every step.
	uint32_t GetTileAt(uint32_t addr) const { return (addr < mTiles.Size()) ? mTiles.Elem(addr) : 0; }
	void SetTile(int x, int y, uint32_t value);
	void Fill(uint32_t value) { mTiles.Fill(value); }
	uint32_t GetTileCount() const { return mTiles.Size(); }

	// Draws c0 .. c1 row by row, each cell's tile (wrapped into the grid) at
	// the cell's own tile centre, so a repeating grid draws copies beyond
	// its edges.
	virtual void Draw(KIVODeck& deck, KIVODeckRemapper* remapper, const KIVOCellCoord& c0, const KIVOCellCoord& c1);

protected:
	QXLeanArray<uint32_t> mTiles;
};

#endif
