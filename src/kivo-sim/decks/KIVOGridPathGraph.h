#ifndef KIVO_GRID_PATH_GRAPH_H
#define KIVO_GRID_PATH_GRAPH_H

#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-sim/decks/KIVOCellCoord.h"
#include "kivo-sim/decks/KIVOPathGraph.h"

#include <cstdint>

class KIVOGrid;

// What one expansion of a grid cell costs per kind of step, with the
// finder's settings of the moment.
struct KIVOGridStepCosts {
	float mHorizontal = 0.0f;
	float mVertical = 0.0f;
	float mDiagonal = 0.0f;
	// oblique grids only
	float mLongStep = 0.0f;
	float mGWeight = 1.0f;
	float mHWeight = 1.0f;
	uint32_t mHeuristic = 0;
};

// The cells of a tile grid as a path graph: a node id is a cell address, a
// tile value is the cell's terrain, and the grid's shape and cell size say
// which cells neighbour and what a step costs. Coordinates never wrap.
class KIVOGridPathGraph : public KIVOPathGraph {
public:
	enum : uint32_t {
		MANHATTAN_DISTANCE = 0,
		DIAGONAL_DISTANCE = 1,
		EUCLIDEAN_DISTANCE = 2,
	};
	enum : uint32_t {
		NO_DIAGONALS = 0x01,
	};

	KIVOGridPathGraph();
	~KIVOGridPathGraph() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOGridPathGraph"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void SetGrid(KIVOGrid* grid);
	KIVOGrid* GetGrid() { return mGrid; }

	void ExpandNeighbors(KIVOPathFinder& finder, uint32_t nodeID) override;
	float EstimateCost(const KIVOGridStepCosts& costs, const KIVOCellCoord& cell, const KIVOCellCoord& target) const;

private:
	void OfferNeighbor(KIVOPathFinder& finder, const KIVOGridStepCosts& costs, uint32_t fromTerrain, int x, int y,
		float moveCost, const KIVOCellCoord& target) const;

	static int _setGrid(lua_State* L);

	KIVOLuaSharedPtr<KIVOGrid> mGrid;
};

#endif
