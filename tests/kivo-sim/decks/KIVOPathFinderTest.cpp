#include "kivo-sim/decks/KIVOPathFinder.h"
#include "kivo-sim/decks/PathFixtures.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using ::testing::HasSubstr;

TEST(PathFinder, SearchesEndAsTheirBudgetsAndStartsSay) {
	// each script runs after the helpers with a 3 x 3 open grid "grid";
	// f = a finder over it without diagonals
	struct Case {
		const char* mScript;
		const char* mOutput;
	};
	const Case cases[] = {
		// a budget of 1 expands one node per call: four before the target
		{"f:init(1, 9) local n = 0 while f:findPath(1) do n = n + 1 end print(n, route(f))", "4\t1 4 7 8 9\n"},
		{"f:init(1, 9) print(f:findPath(2), f:findPath(2), f:findPath(2), route(f))", "true\ttrue\tfalse\t1 4 7 8 9\n"},
		// 0 and negative budgets are no budget
		{"f:init(1, 9) print(f:findPath(0), route(f))", "false\t1 4 7 8 9\n"},
		{"f:init(1, 9) print(f:findPath(-3), route(f))", "false\t1 4 7 8 9\n"},
		{"f:init(5, 5) print(f:findPath(1), route(f))", "false\t5\n"},
		// finished stays finished until init
		{"f:init(1, 9) f:findPath() f:setGraph(nil) print(f:findPath(), route(f))", "false\t1 4 7 8 9\n"},
		{"f:init(1, 9) f:findPath() f:init(3, 1) print(f:getPathSize(), f:findPath(), route(f))", "0\tfalse\t3 2 1\n"},
		// init drops a search half done and its path
		{"f:init(1, 9) f:findPath(2) f:init(1, 3) print(f:findPath(), route(f))", "false\t1 2 3\n"},
		{"f:init(1, 9) f:findPath() print(select('#', f:getPathEntry(0)), select('#', f:getPathEntry(6)), "
		 "f:getPathEntry(1), f:getPathEntry(5))",
			"0\t0\t1\t9\n"},
		// a target outside the grid is never reached: every cell closes
		{"f:init(1, 10) print(f:findPath(), f:getPathSize())", "false\t0\n"},
	};
	for (const Case& c : cases) {
		SimTestContext context;
		AddTileGrid("grid", KIVOGridSpace::RECT_SHAPE, {"...", "...", "..."});
		const std::string output = context.RunCaptured(std::string(PathScriptHelpers()) +
			"f = KIVOPathFinder.new() f:setGraph(grid) f:setFlags(KIVOGridPathGraph.NO_DIAGONALS)\n" + c.mScript);
		EXPECT_EQ(output, c.mOutput) << c.mScript;
	}
}

TEST(PathFinder, WithoutAGraphOnlyTheStartIsReached) {
	// a finder that never had a graph, or lost it to something else, must
	// not reach for one
	struct Case {
		const char* mScript;
		const char* mOutput;
	};
	const Case cases[] = {
		{"f = KIVOPathFinder.new() print(f:findPath(), route(f))", "false\t1\n"},
		{"f = KIVOPathFinder.new() f:init(1, 2) print(f:findPath(), f:getPathSize())", "false\t0\n"},
		{"f = KIVOPathFinder.new() f:setGraph(grid) f:setGraph(5) f:init(1, 2) print(f:getGraph(), f:findPath(), "
		 "f:getPathSize())",
			"nil\tfalse\t0\n"},
		{"f = KIVOPathFinder.new() f:setGraph(grid) f:setGraph({}) f:init(2, 2) print(f:getGraph(), f:findPath(), "
		 "route(f))",
			"nil\tfalse\t2\n"},
	};
	for (const Case& c : cases) {
		SimTestContext context;
		AddTileGrid("grid", KIVOGridSpace::RECT_SHAPE, {"..."});
		EXPECT_EQ(context.RunCaptured(std::string(PathScriptHelpers()) + c.mScript), c.mOutput) << c.mScript;
	}
}

TEST(PathFinder, AGridBecomesAGraphTheFinderOwns) {
	SimTestContext context;
	AddTileGrid("grid", KIVOGridSpace::RECT_SHAPE, {"..."});
	EXPECT_EQ(context.RunCaptured(std::string(PathScriptHelpers()) +
				  "f = KIVOPathFinder.new() f:setGraph(grid)\n"
				  "local g = f:getGraph()\n"
				  "print(g:getClassName(), g ~= grid, f:getGraph() == g)\n"
				  "grid = nil collectgarbage() collectgarbage()\n"
				  "f:init(1, 3) print(f:findPath(), route(f))\n"
				  "local v = KIVOVecPathGraph.new() f:setGraph(v) print(f:getGraph() == v)\n"),
		"KIVOGridPathGraph\ttrue\ttrue\nfalse\t1 2 3\ntrue\n");
}

TEST(PathFinder, TerrainDecksAndWeightsTakeOnlyTheirOwnKinds) {
	SimTestContext context;
	const std::string output = context.RunCaptured(
		"f = KIVOPathFinder.new() d = KIVOPathTerrainDeck.new()\n"
		"f:setTerrainDeck(d) f:setTerrainDeck(KIVOVecPathGraph.new())\n"
		"f:reserveTerrainWeights(0x10000000)\n"
		"f:setTerrainWeight(0, 1, 1) f:setTerrainWeight(1, 1, 1) print('done')\n");
	EXPECT_THAT(output, HasSubstr("KIVOVecPathGraph"));
	EXPECT_THAT(output, HasSubstr("cannot reserve 268435456 terrain weights"));
	EXPECT_THAT(output, HasSubstr("done"));
}

TEST(PathFinder, TerrainRulesReadOnlyWhatTheDeckHolds) {
	SimTestContext context;
	KIVOPathFinder finder;
	KIVOPathTerrainDeck* deck = new KIVOPathTerrainDeck();
	// ours while the finder takes and drops it
	deck->AddRef();
	// terrain 1 (0, 0) and 2 (4, 2), every mask all ones
	ASSERT_TRUE(deck->Reserve(2, 2));
	const_cast<float*>(deck->GetTerrainVec(2))[0] = 4.0f;
	const_cast<float*>(deck->GetTerrainVec(2))[1] = 2.0f;
	struct Case {
		uint32_t mTerrain;
		bool mWithoutDeck;
		bool mWithDeck;
	};
	const Case passable[] = {
		{0, false, false},
		{1, true, true},
		{2, true, true},
		{3, true, false},
		{1 | 0x60000000, true, true},
		{1 | 0x80000000, false, false},
		{0x20000000, true, false},
	};
	for (const Case& c : passable) {
		finder.SetTerrainDeck(nullptr);
		EXPECT_EQ(finder.IsTerrainPassable(c.mTerrain), c.mWithoutDeck) << c.mTerrain;
		finder.SetTerrainDeck(deck);
		EXPECT_EQ(finder.IsTerrainPassable(c.mTerrain), c.mWithDeck) << c.mTerrain;
	}
	finder.SetTerrainMask(0);
	EXPECT_FALSE(finder.IsTerrainPassable(1));
	finder.SetTerrainMask(2);
	EXPECT_TRUE(finder.IsTerrainPassable(1));

	// cost c * ((q - p) * delta) + c * ((q + p) / 2 * penalty) per component
	ASSERT_TRUE(finder.ReserveTerrainWeights(3));
	EXPECT_EQ(finder.TerrainCost(2.0f, 1, 2), 0.0f);
	finder.SetTerrainWeight(0, 1.0f, 0.0f);
	finder.SetTerrainWeight(1, 0.0f, 1.0f);
	finder.SetTerrainWeight(2, 100.0f, 100.0f);
	EXPECT_EQ(finder.TerrainCost(2.0f, 1, 2), 2.0f * 4.0f + 2.0f * 1.0f);
	// down the slope: cheaper than the move
	EXPECT_EQ(finder.TerrainCost(2.0f, 2, 1), -8.0f + 2.0f);
	EXPECT_EQ(finder.TerrainCost(2.0f, 2 | 0x80000000, 1), 0.0f);
	EXPECT_EQ(finder.TerrainCost(2.0f, 3, 1), 0.0f);
	EXPECT_EQ(finder.TerrainCost(2.0f, 0, 2), 0.0f);
	finder.SetTerrainDeck(nullptr);
	EXPECT_EQ(finder.TerrainCost(2.0f, 1, 2), 0.0f);
	deck->DropRef();
}
