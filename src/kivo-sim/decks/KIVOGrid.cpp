#include "kivo-sim/decks/KIVOGrid.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-sim/decks/KIVODeck.h"

#include <cstdint>

KIVOGrid::KIVOGrid() {
	SimpleRTTI<KIVOGridSpace>(this);
}

KIVOGrid::~KIVOGrid() {
	mTiles.Clear();
}

void KIVOGrid::OnSizeChanged() {
	const int count = GetCellCount();
	mTiles.Clear();
	if (count <= 0) return;
	if (!mTiles.Init(static_cast<uint32_t>(count))) {
		KIVOLogPrintf("%s: cannot hold %d cells\n", TypeName(), count);
		return;
	}
	mTiles.Fill(0);
}

uint32_t KIVOGrid::GetTile(int x, int y) const {
	if (!IsValidCoord(KIVOCellCoord(x, y))) return 0;
	const uint32_t addr = static_cast<uint32_t>(GetCellAddr(x, y));
	return (addr < mTiles.Size()) ? mTiles.Elem(addr) : 0;
}

void KIVOGrid::SetTile(int x, int y, uint32_t value) {
	if (!IsValidCoord(KIVOCellCoord(x, y))) return;
	const uint32_t addr = static_cast<uint32_t>(GetCellAddr(x, y));
	if (addr < mTiles.Size()) mTiles.Elem(addr) = value;
}

void KIVOGrid::Draw(KIVODeck& deck, KIVODeckRemapper* remapper, const KIVOCellCoord& c0, const KIVOCellCoord& c1) {
	// WrapCoord would have nothing to wrap into
	if (GetCellCount() <= 0) return;
	const float tileWidth = mTileWidth;
	const float tileHeight = mTileHeight;
	// 64-bit counters: a range ending at the largest int still ends
	for (int64_t y = c0.y; y <= c1.y; ++y) {
		for (int64_t x = c0.x; x <= c1.x; ++x) {
			const KIVOCellCoord cell(static_cast<int>(x), static_cast<int>(y));
			const KIVOCellCoord wrapped = WrapCoord(cell.x, cell.y);
			const uint32_t tile = GetTile(wrapped.x, wrapped.y);
			const QXMetaVec2D<float> loc = GetTileLoc(cell, TILE_CENTER);
			deck.Draw(tile, remapper, loc.x, loc.y, 0.0f, tileWidth, tileHeight, 1.0f);
		}
	}
}
