/*
 * Checks the terrain deck mainly through its Lua binding: each script builds a deck, reserves it,
 * sets and reads values, and the text it prints is compared with what is expected. Log messages
 * land in the same captured text, so a case also pins which calls complain and which stay silent.
 * A last test adds direct C++ calls for sizes too large to reserve.
 */
#include "kivo-sim/decks/KIVOPathTerrainDeck.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using ::testing::HasSubstr;

TEST(PathTerrainDeck, MasksAndVectorsReadBackAsSet) {
	// each script follows "d = KIVOPathTerrainDeck.new() d:reserve(3, 2)"
	struct Case {
		const char* mScript;
		const char* mOutput;
	};
	// After reserve(3, 2) masks start with every bit set and vector values at 0. Counting with
	// select('#') tells no result at all from a nil. Setters on item 0 or 4 change nothing and log
	// nothing, as the whole output is matched.
	const Case cases[] = {
		{"print(d:getMask(1), d:getMask(3), d:getTerrainVec(3))", "4294967295\t4294967295\t0\t0\n"},
		{"print(select('#', d:getMask(4)), select('#', d:getMask(0)), select('#', d:getTerrainVec(4)))", "0\t0\t0\n"},
		// masks are read as signed integers: -1 is every bit, past the range saturates
		{"d:setMask(1, -1) d:setMask(2, -2) d:setMask(3, 5e9) print(d:getMask(1), d:getMask(2), d:getMask(3))",
			"4294967295\t4294967294\t2147483647\n"},
		{"d:setMask(1, 5) d:setMask(4, 5) d:setMask(0, 5) print(d:getMask(1), d:getMask(2))", "5\t4294967295\n"},
		{"d:setTerrainVec(2, 1, 2, 3) print(d:getTerrainVec(2))", "1\t2\n"},
		{"d:setTerrainVec(2, 1, 2) d:setTerrainVec(2, 7) print(d:getTerrainVec(2))", "7\t2\n"},
		// what has no number form reads as 0, each one logged
		{"d:setTerrainVec(2, 1, 2) d:setTerrainVec(2, 'x', {}) print(d:getTerrainVec(2))",
			"----------------------------------------------------------------\n"
			"test:1: Param type mismatch at position 2: expected a 'number' but got a 'string'\n"
			"stack traceback:\n\t[C] in function 'setTerrainVec'\n\ttest:1 in main chunk\n\n"
			"----------------------------------------------------------------\n"
			"test:1: Param type mismatch at position 3: expected a 'number' but got a 'table'\n"
			"stack traceback:\n\t[C] in function 'setTerrainVec'\n\ttest:1 in main chunk\n\n"
			"0\t0\n"},
		{"d:setTerrainVec(2, '3', ' 4 ') print(d:getTerrainVec(2))", "3\t4\n"},
		{"d:setTerrainVec(4, 1, 2) d:setTerrainVec(0, 1, 2) print(d:getTerrainVec(3))", "0\t0\n"},
		{"d:setMask(1, 3) d:setTerrainVec(1, 5, 6) d:reserve(2, 1) print(d:getMask(1), d:getTerrainVec(1))",
			"4294967295\t0\n"},
		{"d:reserve(2, 0) print(select('#', d:getTerrainVec(1)), d:getMask(2))", "0\t4294967295\n"},
		{"d:reserve(1, 5000) print(select('#', d:getTerrainVec(1)))", "5000\n"},
		// more results than a Lua stack takes: none rather than a broken stack
		{"d:reserve(1, 100000) print(select('#', d:getTerrainVec(1)))", "0\n"},
	};
	for (const Case& c : cases) {
		// A fresh context for each case keeps the global d, and anything logged, from reaching the
		// next one.
		SimTestContext context;
		EXPECT_EQ(context.RunCaptured(std::string("d = KIVOPathTerrainDeck.new() d:reserve(3, 2) ") + c.mScript),
			c.mOutput)
			<< c.mScript;
	}
}

TEST(PathTerrainDeck, SizesWhoseProductOverflowsAreRefused) {
	SimTestContext context;
	// 65,536 x 65,536 floats wrapped to none in 32 bits, and writes went past
	const std::string output = context.RunCaptured(
		"d = KIVOPathTerrainDeck.new() d:reserve(65536, 65536)\n"
		"d:setTerrainVec(1, 5) d:setMask(1, 1)\n"
		"print(select('#', d:getMask(1)), select('#', d:getTerrainVec(1)))\n");
	EXPECT_THAT(output, HasSubstr("cannot reserve 65536 terrains of 65536 values"));
	EXPECT_THAT(output, HasSubstr("0\t0\n"));
	KIVOPathTerrainDeck deck;
	// The product here is 2^32 + 65,536, which would wrap to 65,536 rather than to 0, so a test
	// for a zero product alone would let it through.
	EXPECT_FALSE(deck.Reserve(0x10000, 0x10001));
	// A refused reserve leaves both sizes at 0, so no item is in range.
	EXPECT_EQ(deck.GetDeckSize(), 0u);
	EXPECT_EQ(deck.GetVectorSize(), 0u);
}
