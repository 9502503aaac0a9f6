#include "kivo-sim/decks/KIVOGridPathGraph.h"
#include "kivo-sim/decks/PathFixtures.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {

const char* const kNoDiagonals = "function(f) f:setFlags(KIVOGridPathGraph.NO_DIAGONALS) end";

// The route a search over the grid "grid" finds, as "<findPath result>: <route>".
std::string Search(SimTestContext& context, int start, int target, const std::string& setup) {
	return context.RunCaptured(std::string(PathScriptHelpers()) + "local more, r = search(grid, " +
		std::to_string(start) + ", " + std::to_string(target) + ", " + (setup.empty() ? "nil" : setup) +
		")\nio.write(tostring(more), ': ', r)");
}

} // namespace

TEST(GridPathGraph, RectangularSearchesTakeTheRoutesTheStepCostsAndTilesGive) {
	// the setup runs on the finder before init; routes are cell addresses
	struct Case {
		const char* mName;
		std::vector<std::string> mRows;
		int mStart;
		int mTarget;
		std::string mSetup;
		const char* mRoute;
	};
	const std::vector<std::string> open3 = {"...", "...", "..."};
	// the centre holds terrain 2
	const std::vector<std::string> centre2 = {"...", ".2.", "..."};
	const std::string terrainDeck = "d = KIVOPathTerrainDeck.new() d:reserve(2, 1) d:setTerrainVec(2, 10) ";
	const Case cases[] = {
		{"two diagonal steps", open3, 1, 9, "", "false: 1 5 9"},
		// ties go to the last neighbour offered, then to the reversed rest
		{"four straight steps", open3, 1, 9, kNoDiagonals, "false: 1 4 7 8 9"},
		{"diagonal distance", open3, 1, 9, "function(f) f:setHeuristic(KIVOGridPathGraph.DIAGONAL_DISTANCE) end",
			"false: 1 5 9"},
		{"start is target", open3, 5, 5, "", "false: 5"},
		// the empty cell and the hidden one would make shorter routes; the
		// flipped cell is the only way through
		{"empty and hidden cells blocked, flipped open", {".#.", ".h.", ".f."}, 1, 3, kNoDiagonals,
			"false: 1 4 7 8 9 6 3"},
		{"no route", {".#."}, 1, 3, "", "false: "},
		{"a grid without cells", {"", "", ""}, 1, 2, "", "false: "},
		// the mask of every terrain ANDed with 0: nothing can be entered
		{"mask 0 with a deck", open3, 1, 9,
			"function(f) d = KIVOPathTerrainDeck.new() d:reserve(1, 0) f:setTerrainDeck(d) f:setTerrainMask(0) end",
			"false: "},
		{"mask 0 without a deck", open3, 1, 9, "function(f) f:setTerrainMask(0) end", "false: 1 5 9"},
		{"a terrain the mask leaves out", centre2, 4, 6,
			"function(f) " + terrainDeck + "d:setMask(2, 2) f:setTerrainDeck(d) f:setTerrainMask(1) " +
				"f:setFlags(KIVOGridPathGraph.NO_DIAGONALS) end",
			"false: 4 1 2 3 6"},
		// a step into or out of terrain 2 costs its mean of 5 more
		{"a penalty steers around", centre2, 4, 6,
			"function(f) " + terrainDeck + "f:setTerrainDeck(d) f:reserveTerrainWeights(1) " +
				"f:setTerrainWeight(1, 0, 1) f:setFlags(KIVOGridPathGraph.NO_DIAGONALS) end",
			"false: 4 1 2 3 6"},
		{"no weights cost nothing", centre2, 4, 6,
			"function(f) " + terrainDeck + "f:setTerrainDeck(d) f:setFlags(KIVOGridPathGraph.NO_DIAGONALS) end",
			"false: 4 5 6"},
		{"weights without a deck cost nothing", centre2, 4, 6,
			"function(f) f:reserveTerrainWeights(1) f:setTerrainWeight(1, 0, 1) "
			"f:setFlags(KIVOGridPathGraph.NO_DIAGONALS) end",
			"false: 4 5 6"},
		// terrains the deck does not hold: never entered, no cost from them
		{"a terrain past the deck", {".3."}, 1, 3,
			"function(f) " + terrainDeck + "f:setTerrainDeck(d) f:reserveTerrainWeights(1) f:setTerrainWeight(1, 0, 1) end",
			"false: "},
		{"starting on a terrain past the deck", {"3.."}, 1, 3,
			"function(f) " + terrainDeck + "f:setTerrainDeck(d) f:reserveTerrainWeights(1) f:setTerrainWeight(1, 0, 1) end",
			"false: 1 2 3"},
		{"starting on terrain 0", {"#.."}, 1, 3,
			"function(f) " + terrainDeck + "f:setTerrainDeck(d) f:reserveTerrainWeights(1) f:setTerrainWeight(1, 0, 1) end",
			"false: 1 2 3"},
	};
	for (const Case& c : cases) {
		SimTestContext context;
		AddTileGrid("grid", KIVOGridSpace::RECT_SHAPE, c.mRows);
		EXPECT_EQ(Search(context, c.mStart, c.mTarget, c.mSetup), c.mRoute) << c.mName;
	}
}

TEST(GridPathGraph, CoordinatesNeverWrapOnARepeatingGrid) {
	SimTestContext context;
	KIVOGrid* grid = AddTileGrid("grid", KIVOGridSpace::RECT_SHAPE, {".#."});
	grid->SetRepeat(KIVOGridSpace::REPEAT_X | KIVOGridSpace::REPEAT_Y);
	EXPECT_EQ(Search(context, 1, 3, ""), "false: ");
}

TEST(GridPathGraph, EachShapeOffersItsOwnNeighbours) {
	// a 3 x 4 grid whose only open cell is the target: it is reached from
	// the start exactly when it neighbours it; staggered rows neighbour by
	// side and row
	struct Case {
		uint32_t mShape;
		int mStartX, mStartY;
		int mTargetX, mTargetY;
		bool mNoDiagonals;
		bool mReached;
	};
	const uint32_t diamond = KIVOGridSpace::DIAMOND_SHAPE;
	const uint32_t hex = KIVOGridSpace::HEX_SHAPE;
	const uint32_t oblique = KIVOGridSpace::OBLIQUE_SHAPE;
	const Case cases[] = {
		// even row 2: the rows above and below at x - 1 and x
		{diamond, 1, 2, 0, 1, true, true},
		{diamond, 1, 2, 1, 1, true, true},
		{diamond, 1, 2, 2, 1, true, false},
		{diamond, 1, 2, 0, 3, true, true},
		{diamond, 1, 2, 1, 3, true, true},
		{diamond, 1, 2, 2, 3, true, false},
		// odd row 1: at x and x + 1
		{diamond, 1, 1, 0, 0, true, false},
		{diamond, 1, 1, 1, 0, true, true},
		{diamond, 1, 1, 2, 0, true, true},
		{diamond, 1, 1, 0, 2, true, false},
		{diamond, 1, 1, 2, 2, true, true},
		// the same row and two rows away only with diagonals
		{diamond, 1, 2, 2, 2, true, false},
		{diamond, 1, 2, 2, 2, false, true},
		{diamond, 1, 2, 1, 0, true, false},
		{diamond, 1, 2, 1, 0, false, true},
		// hex: two rows away always, the same row never
		{hex, 1, 2, 1, 0, true, true},
		{hex, 1, 2, 1, 0, false, true},
		{hex, 1, 3, 2, 2, true, true},
		{hex, 1, 3, 0, 2, true, false},
		{hex, 1, 2, 2, 2, false, false},
		// oblique: one diagonal only, the long steps two across
		{oblique, 1, 1, 0, 0, true, true},
		{oblique, 1, 1, 2, 2, true, true},
		{oblique, 1, 1, 2, 0, false, false},
		{oblique, 1, 1, 1, 0, true, false},
		{oblique, 1, 1, 1, 0, false, true},
		{oblique, 2, 2, 0, 1, true, false},
		{oblique, 2, 2, 0, 1, false, true},
		{oblique, 0, 1, 2, 2, false, true},
	};
	for (const Case& c : cases) {
		SimTestContext context;
		std::vector<std::string> rows(4, "###");
		rows[c.mTargetY][c.mTargetX] = '.';
		AddTileGrid("grid", c.mShape, rows);
		const int start = c.mStartY * 3 + c.mStartX + 1;
		const int target = c.mTargetY * 3 + c.mTargetX + 1;
		const std::string expected = c.mReached ? "false: " + std::to_string(start) + " " + std::to_string(target) : "false: ";
		EXPECT_EQ(Search(context, start, target, c.mNoDiagonals ? kNoDiagonals : ""), expected)
			<< (c.mShape == hex ? "hex " : c.mShape == oblique ? "oblique " : "diamond ") << c.mStartX << "," << c.mStartY << " to " << c.mTargetX << ","
			<< c.mTargetY << (c.mNoDiagonals ? " without diagonals" : "");
	}
}

TEST(GridPathGraph, EstimatesByHeuristic) {
	SimTestContext context;
	KIVOGrid* grid = AddTileGrid("grid", KIVOGridSpace::DIAMOND_SHAPE, {"..", ".."});
	KIVOGridPathGraph graph;
	graph.SetGrid(grid);
	KIVOGridStepCosts costs;
	costs.mHorizontal = 1.0f;
	costs.mVertical = 2.0f;
	costs.mDiagonal = 1.1180340f;
	// cell centres (0.5, 0.5) and (2.0, 1.5): the odd row sits half a cell right
	costs.mHeuristic = KIVOGridPathGraph::EUCLIDEAN_DISTANCE;
	EXPECT_NEAR(graph.EstimateCost(costs, KIVOCellCoord(0, 0), KIVOCellCoord(1, 1)), 1.8028f, 1e-4f);
	costs.mHeuristic = 3;
	EXPECT_EQ(graph.EstimateCost(costs, KIVOCellCoord(0, 0), KIVOCellCoord(1, 1)), 0.0f);
	graph.SetGrid(nullptr);
}

TEST(GridPathGraph, SetGridTakesGridsAndReportsOtherObjects) {
	SimTestContext context;
	AddTileGrid("grid", KIVOGridSpace::RECT_SHAPE, {"..."});
	const std::string output = context.RunCaptured(std::string(PathScriptHelpers()) +
		"g = KIVOGridPathGraph.new() g:setGrid(grid)\n"
		"print(search(g, 1, 3))\n"
		"g:setGrid(KIVOPathFinder.new())\n"
		"print(search(g, 1, 3))\n");
	EXPECT_THAT(output, HasSubstr("false\t1 2 3\n"));
	EXPECT_THAT(output, HasSubstr("KIVOPathFinder"));
	EXPECT_THAT(output, HasSubstr("false\t\n"));
}
