/*
 * Drives a graph of 3D nodes from Lua and compares the printed output: index checks, reading back
 * nodes and links, the routes a path finder takes over it, and the refusal of too large a node
 * count. A graph has to reserve its nodes before they can be set or linked. The table-driven tests
 * build a new graph in a new context for each case, so a case may cut links without changing the
 * next one.
 */
#include "kivo-sim/decks/KIVOVecPathGraph.h"
#include "kivo-sim/decks/PathFixtures.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using ::testing::HasSubstr;

TEST(VecPathGraph, IndexChecksReportAndChangeNothing) {
	struct Case {
		const char* mScript;
		const char* mOutput;
	};
	// With two nodes, setNeighbors(5, 4) is wrong in both ids and reports 5, while areNeighbors(1,
	// 4) gets past the 1 and reports 4.
	const Case cases[] = {
		{"g:getNode(1)", "Nothing reserved"},
		{"g:reserveNodes(0) g:setNode(1, 1, 1, 1)", "Nothing reserved"},
		{"g:reserveNodes(2) g:getNode(3)", "Index 3 is out of acceptable range [1, 2]"},
		{"g:reserveNodes(2) g:setNode(0)", "Index 0 is out of acceptable range [1, 2]"},
		// the second id only once the first passed
		{"g:reserveNodes(2) g:setNeighbors(5, 4)", "Index 5 is out of acceptable range [1, 2]"},
		{"g:reserveNodes(2) g:areNeighbors(1, 4)", "Index 4 is out of acceptable range [1, 2]"},
	};
	for (const Case& c : cases) {
		SimTestContext context;
		const std::string output = context.RunCaptured(std::string("g = KIVOVecPathGraph.new() ") + c.mScript);
		EXPECT_THAT(output, HasSubstr(c.mOutput)) << c.mScript;
	}
}

// One graph runs through the whole script, so each print depends on the calls before it. Links go
// both ways: setting 1 to 2 also links 2 to 1, and clearing 2 to 1 also clears 1 to 2. A node may
// be its own neighbour, and reserving the same count again wipes both links and positions.
TEST(VecPathGraph, NodesAndNeighboursReadBackAsSet) {
	SimTestContext context;
	EXPECT_EQ(context.RunCaptured("g = KIVOVecPathGraph.new() print(g:getNodeCount()) g:reserveNodes(3)\n"
								  "print(g:getNodeCount(), g:getNode(2))\n"
								  "g:setNode(2, 1, 2, 3) print(g:getNode(2))\n"
								  "g:setNeighbors(1, 2) print(g:areNeighbors(1, 2), g:areNeighbors(2, 1), g:areNeighbors(1, 3))\n"
								  "g:setNeighbors(2, 1, false) print(g:areNeighbors(1, 2), g:areNeighbors(2, 1))\n"
								  "g:setNeighbors(3, 3) print(g:areNeighbors(3, 3))\n"
								  "g:reserveNodes(3) print(g:areNeighbors(3, 3), g:getNode(2))\n"),
		"0\n3\t0\t0\t0\n1\t2\t3\ntrue\ttrue\tfalse\nfalse\tfalse\ntrue\nfalse\t0\t0\t0\n");
}

TEST(VecPathGraph, SearchesFollowThreeDimensionalDistances) {
	// nodes: 1 (0,0,0), 2 (1,0,1), 3 (-1,0,1), 4 (0,0,2): two routes of equal
	// length to 4, and 5 (1,0,-5) 6 (1,1,0) 7 (2,0,0): through 5 is straight in
	// x and y but far in z
	struct Case {
		const char* mScript;
		const char* mOutput;
	};
	// From 1 to 7 the way through 6 measures 2 * sqrt(2), about 2.83, and the way through 5
	// measures 2 * sqrt(26), about 10.2. With z left out, the way through 5 would measure only 2
	// and win.
	const char* const graph =
		"g = KIVOVecPathGraph.new() g:reserveNodes(7)\n"
		"g:setNode(1, 0, 0, 0) g:setNode(2, 1, 0, 1) g:setNode(3, -1, 0, 1) g:setNode(4, 0, 0, 2)\n"
		"g:setNode(5, 1, 0, -5) g:setNode(6, 1, 1, 0) g:setNode(7, 2, 0, 0)\n"
		"g:setNeighbors(1, 2) g:setNeighbors(1, 3) g:setNeighbors(2, 4) g:setNeighbors(3, 4)\n"
		"g:setNeighbors(1, 5) g:setNeighbors(1, 6) g:setNeighbors(5, 7) g:setNeighbors(6, 7)\n";
	// Each output is the result of findPath, a tab and the route. The result is false whether or
	// not a route was found, so only the empty route tells a failed search.
	const Case cases[] = {
		// equal routes: the highest id wins
		{"print(search(g, 1, 4))", "false\t1 3 4\n"},
		{"print(search(g, 4, 1))", "false\t4 3 1\n"},
		{"print(search(g, 1, 7))", "false\t1 6 7\n"},
		{"g:setNeighbors(1, 6, false) print(search(g, 1, 7))", "false\t1 5 7\n"},
		// heuristic, flags and terrain mean nothing here
		{"print(search(g, 1, 7, function(f) f:setHeuristic(3) f:setFlags(1) f:setTerrainMask(0)\n"
		 "  local d = KIVOPathTerrainDeck.new() d:reserve(1, 0) f:setTerrainDeck(d) end))",
			"false\t1 6 7\n"},
		{"g:setNeighbors(2, 4, false) g:setNeighbors(3, 4, false) print(search(g, 1, 4))", "false\t\n"},
		// ids the graph does not hold: no neighbours, never reached
		{"print(search(g, 9, 1))", "false\t\n"},
		{"print(search(g, 1, 9))", "false\t\n"},
	};
	for (const Case& c : cases) {
		SimTestContext context;
		EXPECT_EQ(context.RunCaptured(std::string(PathScriptHelpers()) + graph + c.mScript), c.mOutput) << c.mScript;
	}
}

TEST(VecPathGraph, CountsWhoseFlagsCannotBeHeldAreRefused) {
	// 65,536 squared wrapped to no flags in 32 bits, and every flag lay outside
	SimTestContext context;
	// The first reserve succeeds, so the count of 0 printed later shows that the refused one
	// dropped those two nodes, and setNeighbors then answers as it does on an empty graph.
	const std::string output = context.RunCaptured(
		"g = KIVOVecPathGraph.new() g:reserveNodes(2) g:reserveNodes(65536)\n"
		"print(g:getNodeCount()) g:setNeighbors(1, 65536)\n");
	EXPECT_THAT(output, HasSubstr("cannot reserve 65536 nodes"));
	EXPECT_THAT(output, HasSubstr("0\n"));
	EXPECT_THAT(output, HasSubstr("Nothing reserved"));
}
