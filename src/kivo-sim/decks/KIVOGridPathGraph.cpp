/*
 * Tells a path finder which cells can be reached from a grid cell and at what cost.
 * ExpandNeighbors turns the node id into a cell, picks the neighbour table and the step costs for
 * the grid's shape, and hands the neighbours one by one to OfferNeighbor. That drops cells outside
 * the grid, impassable ones and those the finder already lists, then opens the rest with a step
 * cost and an estimate. Between calls the graph holds nothing but the grid; weights, heuristic and
 * flags are read from the finder at each expansion.
 */
#include "kivo-sim/decks/KIVOGridPathGraph.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/decks/KIVOGrid.h"
#include "kivo-sim/decks/KIVOPathFinder.h"

#include <cmath>
#include <cstdlib>

namespace {

// One neighbour of a cell: its offset and the kind of step to it.
enum StepKind { HORIZONTAL, VERTICAL, DIAGONAL, LONG_STEP };

// The offset counts columns and rows, not distance. Kind and flag are separate because a DIAGONAL
// step may cross a shared edge: the four edge steps of a diamond cell are DIAGONAL and stay under
// NO_DIAGONALS.
struct NeighborStep {
	int mX;
	int mY;
	StepKind mKind;
	// left out under NO_DIAGONALS
	bool mDiagonal;
};

float StepCost(const KIVOGridStepCosts& costs, StepKind kind) {
	switch (kind) {
		case HORIZONTAL:
			return costs.mHorizontal;
		case VERTICAL:
			return costs.mVertical;
		case DIAGONAL:
			return costs.mDiagonal;
		case LONG_STEP:
			return costs.mLongStep;
	}
	return 0.0f;
}

// The cell of a node id: its address within the grid, and the grid's own
// wrapping rules past it. The grid has cells.
KIVOCellCoord CellOfNode(const KIVOGrid& grid, uint32_t nodeID) {
	// On a 10 x 5 grid id 23 is cell (3, 2). Id 57 lies past the last row and comes back from the
	// grid as (7, 0). A width of 0 would divide by zero, so callers check the size first.
	const uint32_t width = static_cast<uint32_t>(grid.GetWidth());
	const uint32_t height = static_cast<uint32_t>(grid.GetHeight());
	// 32-bit division for the ids of a search's own cells
	if (nodeID / width < height) return KIVOCellCoord(static_cast<int>(nodeID % width), static_cast<int>(nodeID / width));
	return grid.CellAddrToCoord(static_cast<int>(nodeID));
}

} // namespace

KIVOGridPathGraph::KIVOGridPathGraph() {
	SimpleRTTI<KIVOPathGraph>(this);
}

KIVOGridPathGraph::~KIVOGridPathGraph() {
	mGrid.Set(*this, nullptr);
}

KIVOLuaClass* KIVOGridPathGraph::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOGridPathGraph>::Get();
}

void KIVOGridPathGraph::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOGridPathGraph>::Get()->FinishRegistration();
}

void KIVOGridPathGraph::FillClassTable(KIVOLuaState& state) {
	state.SetField(-1, "MANHATTAN_DISTANCE", static_cast<uint32_t>(MANHATTAN_DISTANCE));
	state.SetField(-1, "DIAGONAL_DISTANCE", static_cast<uint32_t>(DIAGONAL_DISTANCE));
	state.SetField(-1, "EUCLIDEAN_DISTANCE", static_cast<uint32_t>(EUCLIDEAN_DISTANCE));
	state.SetField(-1, "NO_DIAGONALS", static_cast<uint32_t>(NO_DIAGONALS));
}

void KIVOGridPathGraph::FillInterfaceTable(KIVOLuaState& state) {
	KIVOPathGraph::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"setGrid", _setGrid},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// Node ids are addresses within this grid: on a grid of another width the same id means another
// cell.
void KIVOGridPathGraph::SetGrid(KIVOGrid* grid) {
	mGrid.Set(*this, grid);
}

void KIVOGridPathGraph::ExpandNeighbors(KIVOPathFinder& finder, uint32_t nodeID) {
	if (!mGrid) return;
	const KIVOGrid& grid = *mGrid;
	// a grid without cells has no cell to turn the id into
	if (grid.GetWidth() <= 0 || grid.GetHeight() <= 0) return;

	KIVOGridStepCosts costs;
	costs.mGWeight = finder.GetGWeight();
	costs.mHWeight = finder.GetHWeight();
	costs.mHeuristic = finder.GetHeuristic();
	// The flag hides just the steps marked mDiagonal in the tables below.
	const bool diagonals = (finder.GetFlags() & NO_DIAGONALS) == 0;
	const float w = grid.GetCellWidth();
	const float h = grid.GetCellHeight();

	// The neighbours in the order they are offered: each offer goes to the
	// head of the open list, so the order decides ties. Staggered rows have
	// their cells above and below half a cell left on even rows and half a
	// cell right on odd ones.
	static const NeighborStep rect[] = {
		{-1, 0, HORIZONTAL, false},
		{1, 0, HORIZONTAL, false},
		{0, 1, VERTICAL, false},
		{0, -1, VERTICAL, false},
		{-1, -1, DIAGONAL, true},
		{-1, 1, DIAGONAL, true},
		{1, -1, DIAGONAL, true},
		{1, 1, DIAGONAL, true},
	};
	// An oblique cell leans one cell to the right over its height. It therefore shares its lower
	// edge with (1, 1) and touches (0, 1) and (2, 1) at a corner; the corner steps are the ones
	// that NO_DIAGONALS drops.
	static const NeighborStep oblique[] = {
		{-1, 0, HORIZONTAL, false},
		{1, 0, HORIZONTAL, false},
		{-1, -1, DIAGONAL, false},
		{1, 1, DIAGONAL, false},
		{0, -1, VERTICAL, true},
		{0, 1, VERTICAL, true},
		{-2, -1, LONG_STEP, true},
		{2, 1, LONG_STEP, true},
	};
	// The first index is the row's parity. The first four steps cross the diamond's edges; the
	// last four go to the cells at its corners, which lie one column or two rows away.
	static const NeighborStep diamond[2][8] = {
		{
			{-1, -1, DIAGONAL, false},
			{0, -1, DIAGONAL, false},
			{-1, 1, DIAGONAL, false},
			{0, 1, DIAGONAL, false},
			{-1, 0, HORIZONTAL, true},
			{1, 0, HORIZONTAL, true},
			{0, -2, VERTICAL, true},
			{0, 2, VERTICAL, true},
		},
		{
			{0, -1, DIAGONAL, false},
			{1, -1, DIAGONAL, false},
			{0, 1, DIAGONAL, false},
			{1, 1, DIAGONAL, false},
			{-1, 0, HORIZONTAL, true},
			{1, 0, HORIZONTAL, true},
			{0, -2, VERTICAL, true},
			{0, 2, VERTICAL, true},
		},
	};
	// a hex cell has six neighbours whatever the flags say
	static const NeighborStep hex[2][6] = {
		{
			{0, -2, VERTICAL, false},
			{0, 2, VERTICAL, false},
			{-1, -1, DIAGONAL, false},
			{0, -1, DIAGONAL, false},
			{-1, 1, DIAGONAL, false},
			{0, 1, DIAGONAL, false},
		},
		{
			{0, -2, VERTICAL, false},
			{0, 2, VERTICAL, false},
			{0, -1, DIAGONAL, false},
			{1, -1, DIAGONAL, false},
			{0, 1, DIAGONAL, false},
			{1, 1, DIAGONAL, false},
		},
	};

	const KIVOCellCoord cell = CellOfNode(grid, nodeID);
	// Parity selects the staggered table, matching the odd-row shift that LocToCoord applies.
	const int row = cell.y & 1;
	const NeighborStep* steps = nullptr;
	size_t stepCount = 0;
	switch (grid.GetShape()) {
		case KIVOGridSpace::RECT_SHAPE:
			costs.mHorizontal = w;
			costs.mVertical = h;
			// The distance between the centres of cells that meet at a corner: cells of 3 x 4 give
			// 5.
			costs.mDiagonal = std::sqrt((w * w) + (h * h));
			steps = rect;
			stepCount = sizeof(rect) / sizeof(rect[0]);
			break;
		case KIVOGridSpace::OBLIQUE_SHAPE:
			costs.mHorizontal = w;
			costs.mVertical = h;
			costs.mDiagonal = std::sqrt((w * w) + (h * h));
			costs.mLongStep = std::sqrt((w * w * 0.4f) + (h * h));
			steps = oblique;
			stepCount = sizeof(oblique) / sizeof(oblique[0]);
			break;
		case KIVOGridSpace::DIAMOND_SHAPE:
		case KIVOGridSpace::HEX_SHAPE:
			costs.mHorizontal = w;
			// A vertical step on staggered rows passes over a whole row, so it is two cell heights
			// long. A diagonal one goes half a cell across and one row down: with cells of 6 x 4
			// the vertical cost is 8 and the diagonal sqrt(36 + 64) / 2 = 5.
			costs.mVertical = 2.0f * h;
			costs.mDiagonal = std::sqrt((w * w) + (costs.mVertical * costs.mVertical)) * 0.5f;
			if (grid.GetShape() == KIVOGridSpace::DIAMOND_SHAPE) {
				steps = diamond[row];
				stepCount = sizeof(diamond[row]) / sizeof(diamond[row][0]);
			} else {
				steps = hex[row];
				stepCount = sizeof(hex[row]) / sizeof(hex[row][0]);
			}
			break;
		// Scripts can set any number as the shape; an unknown one has no neighbours.
		default:
			return;
	}

	// The cell can lie outside the grid when the id was past its last address; its terrain then
	// counts as 0.
	const uint32_t fromTerrain = grid.IsValidCoord(cell) ? grid.GetTileAt(static_cast<uint32_t>(cell.y) *
			static_cast<uint32_t>(grid.GetWidth()) + static_cast<uint32_t>(cell.x)) : 0;
	// the same for every neighbour
	const KIVOCellCoord target = CellOfNode(grid, static_cast<uint32_t>(finder.GetTargetNodeID()));
	for (size_t i = 0; i < stepCount; ++i) {
		const NeighborStep& step = steps[i];
		if (step.mDiagonal && !diagonals) continue;
		OfferNeighbor(finder, costs, fromTerrain, cell.x + step.mX, cell.y + step.mY, StepCost(costs, step.mKind),
			target);
	}
}

// Expects a grid to be set, which ExpandNeighbors has checked. The range test must come before the
// address is built: on a grid 10 wide, x -1 in row 2 would give 19, the last cell of row 1.
void KIVOGridPathGraph::OfferNeighbor(KIVOPathFinder& finder, const KIVOGridStepCosts& costs, uint32_t fromTerrain,
	int x, int y, float moveCost, const KIVOCellCoord& target) const {
	const KIVOGrid& grid = *mGrid;
	const int width = grid.GetWidth();
	// never wrapped, whatever the grid's repeat flags
	if (x < 0 || y < 0 || x >= width || y >= grid.GetHeight()) return;
	// the address of a cell inside the grid, as GetCellAddr gives it
	const uint32_t nodeID = static_cast<uint32_t>(y) * static_cast<uint32_t>(width) + static_cast<uint32_t>(x);
	const uint32_t toTerrain = grid.GetTileAt(nodeID);
	if (!finder.IsTerrainPassable(toTerrain)) return;
	// A cell already listed is not offered a second time.
	if (finder.IsListed(nodeID)) return;
	// The terrain cost is added to the distance before weighting: a move of 5 with terrain 2 and a
	// G weight of 2 costs 14.
	const float step = (moveCost + finder.TerrainCost(moveCost, fromTerrain, toTerrain)) * costs.mGWeight;
	const KIVOCellCoord cell(x, y);
	const float estimate = EstimateCost(costs, cell, target) * costs.mHWeight;
	finder.OpenState(nodeID, step, estimate);
}

float KIVOGridPathGraph::EstimateCost(const KIVOGridStepCosts& costs, const KIVOCellCoord& cell,
	const KIVOCellCoord& target) const {
	// Distances are in cells and take no short cut around a repeating edge, in line with the
	// neighbours, which do not wrap.
	const float dx = static_cast<float>(std::abs(target.x - cell.x));
	const float dy = static_cast<float>(std::abs(target.y - cell.y));
	switch (costs.mHeuristic) {
		case MANHATTAN_DISTANCE:
			return (dx * costs.mHorizontal) + (dy * costs.mVertical);
		case DIAGONAL_DISTANCE:
			// As many diagonal steps as the shorter side has, then straight ones: dx 2 and dy 5
			// give 2 diagonal and 3 vertical steps.
			if (dx < dy) return (dx * costs.mDiagonal) + ((dy - dx) * costs.mVertical);
			return (dy * costs.mDiagonal) + ((dx - dy) * costs.mHorizontal);
		case EUCLIDEAN_DISTANCE:
			// The other estimates work from the costs alone; this one needs the grid to place the
			// two centres.
			if (!mGrid) return 0.0f;
			return mGrid->GetCellPoint(cell, KIVOGridSpace::TILE_CENTER)
				.Dist(mGrid->GetCellPoint(target, KIVOGridSpace::TILE_CENTER));
		// An unknown heuristic estimates 0, which leaves the order of the search to the path cost.
		default:
			return 0.0f;
	}
}

int KIVOGridPathGraph::_setGrid(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridPathGraph* self = KIVOLogMgr::LuaSetup<KIVOGridPathGraph>(state, "U");
	if (!self) return 0;
	self->SetGrid(state.GetLuaObject<KIVOGrid>(2, true));
	return 0;
}
