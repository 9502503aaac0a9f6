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
	const bool diagonals = (finder.GetFlags() & NO_DIAGONALS) == 0;

	const KIVOCellCoord cell = grid.CellAddrToCoord(static_cast<int>(nodeID));
	const uint32_t fromTerrain = grid.GetTile(cell.x, cell.y);
	const float w = grid.GetCellWidth();
	const float h = grid.GetCellHeight();

	// staggered rows: the cells above and below sit half a cell left or right
	const int left = (cell.y & 1) ? 0 : -1;
	const int right = left + 1;

	const NeighborStep* steps = nullptr;
	size_t stepCount = 0;
	switch (grid.GetShape()) {
		case KIVOGridSpace::RECT_SHAPE: {
			costs.mHorizontal = w;
			costs.mVertical = h;
			costs.mDiagonal = std::sqrt((w * w) + (h * h));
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
			steps = rect;
			stepCount = sizeof(rect) / sizeof(rect[0]);
			break;
		}
		case KIVOGridSpace::OBLIQUE_SHAPE: {
			costs.mHorizontal = w;
			costs.mVertical = h;
			costs.mDiagonal = std::sqrt((w * w) + (h * h));
			costs.mLongStep = std::sqrt((w * w * 0.4f) + (h * h));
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
			steps = oblique;
			stepCount = sizeof(oblique) / sizeof(oblique[0]);
			break;
		}
		case KIVOGridSpace::DIAMOND_SHAPE:
		case KIVOGridSpace::HEX_SHAPE: {
			costs.mHorizontal = w;
			costs.mVertical = 2.0f * h;
			costs.mDiagonal = std::sqrt((w * w) + (costs.mVertical * costs.mVertical)) * 0.5f;
			break;
		}
		default:
			return;
	}

	// the staggered shapes' neighbours depend on the row
	const NeighborStep diamond[] = {
		{left, -1, DIAGONAL, false},
		{right, -1, DIAGONAL, false},
		{left, 1, DIAGONAL, false},
		{right, 1, DIAGONAL, false},
		{-1, 0, HORIZONTAL, true},
		{1, 0, HORIZONTAL, true},
		{0, -2, VERTICAL, true},
		{0, 2, VERTICAL, true},
	};
	// a hex cell has six neighbours whatever the flags say
	const NeighborStep hex[] = {
		{0, -2, VERTICAL, false},
		{0, 2, VERTICAL, false},
		{left, -1, DIAGONAL, false},
		{right, -1, DIAGONAL, false},
		{left, 1, DIAGONAL, false},
		{right, 1, DIAGONAL, false},
	};
	if (grid.GetShape() == KIVOGridSpace::DIAMOND_SHAPE) {
		steps = diamond;
		stepCount = sizeof(diamond) / sizeof(diamond[0]);
	} else if (grid.GetShape() == KIVOGridSpace::HEX_SHAPE) {
		steps = hex;
		stepCount = sizeof(hex) / sizeof(hex[0]);
	}

	// each offer goes to the head of the open list: the order decides ties
	for (size_t i = 0; i < stepCount; ++i) {
		const NeighborStep& step = steps[i];
		if (step.mDiagonal && !diagonals) continue;
		OfferNeighbor(finder, costs, fromTerrain, cell.x + step.mX, cell.y + step.mY, StepCost(costs, step.mKind));
	}
}

void KIVOGridPathGraph::OfferNeighbor(KIVOPathFinder& finder, const KIVOGridStepCosts& costs, uint32_t fromTerrain,
	int x, int y, float moveCost) const {
	const KIVOGrid& grid = *mGrid;
	const KIVOCellCoord cell(x, y);
	if (!grid.IsValidCoord(cell)) return;
	const uint32_t toTerrain = grid.GetTile(x, y);
	if (!finder.IsTerrainPassable(toTerrain)) return;
	const uint32_t nodeID = static_cast<uint32_t>(grid.GetCellAddr(cell));
	if (finder.IsListed(nodeID)) return;
	const float step = (moveCost + finder.TerrainCost(moveCost, fromTerrain, toTerrain)) * costs.mGWeight;
	const KIVOCellCoord target = grid.CellAddrToCoord(finder.GetTargetNodeID());
	const float estimate = EstimateCost(costs, cell, target) * costs.mHWeight;
	finder.OpenState(nodeID, step, estimate);
}

float KIVOGridPathGraph::EstimateCost(const KIVOGridStepCosts& costs, const KIVOCellCoord& cell,
	const KIVOCellCoord& target) const {
	const float dx = static_cast<float>(std::abs(target.x - cell.x));
	const float dy = static_cast<float>(std::abs(target.y - cell.y));
	switch (costs.mHeuristic) {
		case MANHATTAN_DISTANCE:
			return (dx * costs.mHorizontal) + (dy * costs.mVertical);
		case DIAGONAL_DISTANCE:
			if (dx < dy) return (dx * costs.mDiagonal) + ((dy - dx) * costs.mVertical);
			return (dy * costs.mDiagonal) + ((dx - dy) * costs.mHorizontal);
		case EUCLIDEAN_DISTANCE: {
			if (!mGrid) return 0.0f;
			const QXMetaRect<float> from = mGrid->GetCellRect(cell);
			const QXMetaRect<float> to = mGrid->GetCellRect(target);
			const float cellWidth = mGrid->GetCellWidth();
			const float cellHeight = mGrid->GetCellHeight();
			const QXMetaVec2D<float> fromCenter =
				KIVOGridSpace::GetRectPoint(from.xMin, from.yMin, cellWidth, cellHeight, KIVOGridSpace::TILE_CENTER);
			const QXMetaVec2D<float> toCenter =
				KIVOGridSpace::GetRectPoint(to.xMin, to.yMin, cellWidth, cellHeight, KIVOGridSpace::TILE_CENTER);
			return fromCenter.Dist(toCenter);
		}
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
