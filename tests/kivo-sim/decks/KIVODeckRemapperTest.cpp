#include "kivo-sim/decks/KIVODeck.h"
#include "kivo-sim/decks/KIVODeckRemapper.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t kXFlip = KIVODeck::INDEX_X_FLIP;
constexpr uint32_t kYFlip = KIVODeck::INDEX_Y_FLIP;
constexpr uint32_t kHide = KIVODeck::INDEX_HIDE;
constexpr uint32_t kBit28 = 0x10000000;

} // namespace

TEST(DeckRemapper, RemapsItemsThroughItsTableAboveTheBase) {
	// each script sets up the global remapper r, then the index maps as listed
	struct Case {
		const char* mScript;
		uint32_t mIndex;
		uint32_t mExpected;
	};
	const Case cases[] = {
		{"", 3, 3},
		{"r:reserve(4)", 2, 2},
		{"r:reserve(4)", 2 | kHide, 2 | kHide},
		{"r:reserve(4)", 0, 0},
		{"r:reserve(4)", 5, 5},
		{"r:reserve(4) r:setRemap(2, 4 + 0x20000000)", 2, 4 | kXFlip},
		// flips compose: a flipped tile of a flipped entry is unflipped
		{"r:reserve(4) r:setRemap(2, 4 + 0x20000000)", 2 | kXFlip, 4},
		{"r:reserve(4) r:setRemap(2, 4 + 0x20000000)", 2 | kXFlip | kYFlip | kHide, 4 | kYFlip | kHide},
		// the caller's bit 28 is dropped, the entry's own is kept
		{"r:reserve(4) r:setRemap(2, 4)", 2 | kBit28, 4},
		{"r:reserve(4) r:setRemap(2, 4 + 0x10000000)", 2, 4 | kBit28},
		{"r:reserve(4) r:setRemap(1, 3) r:setRemap(2, 3) r:setRemap(3, 1) r:setBase(2)", 1, 1},
		{"r:reserve(4) r:setRemap(1, 3) r:setRemap(2, 3) r:setRemap(3, 1) r:setBase(2)", 2, 2},
		{"r:reserve(4) r:setRemap(1, 3) r:setRemap(2, 3) r:setRemap(3, 1) r:setBase(2)", 3, 1},
		// entries below the base can be set; they count once it is lowered
		{"r:reserve(4) r:setBase(3) r:setRemap(1, 4) r:setBase()", 1, 4},
		// without a value an entry takes the number below its item
		{"r:reserve(4) r:setRemap(3)", 3, 2},
		{"r:reserve(4) r:setRemap(3, 2) r:reserve(4)", 3, 3},
		// items past the table, 0 and negative ones set nothing
		{"r:reserve(4) r:setRemap(5, 1) r:setRemap(0, 1) r:setRemap(-1, 1)", 4, 4},
		{"r:reserve(4) r:setRemap(2.9, 1)", 2, 1},
		{"r:reserve(4) r:setRemap(2, -7)", 2, 0},
		{"r:reserve(4) r:setRemap(2, 1e300)", 2, 0xFFFFFFFF},
		{"r:reserve(4) r:setRemap(2, 0/0)", 2, 0},
	};
	for (const Case& c : cases) {
		SimTestContext context;
		ASSERT_EQ(context.Run(std::string("r = KIVODeckRemapper.new() ") + c.mScript), 0) << c.mScript;
		KIVODeckRemapper* remapper = GlobalObject<KIVODeckRemapper>("r");
		ASSERT_NE(remapper, nullptr);
		EXPECT_EQ(remapper->Remap(c.mIndex), c.mExpected) << c.mScript << " with " << std::hex << c.mIndex;
	}
}

TEST(DeckRemapper, EntriesAreAttributesTruncatedToItemNumbers) {
	SimTestContext context;
	const std::string output = context.RunCaptured(
		"r = KIVODeckRemapper.new() r:reserve(4) r:setRemap(4, 4 + 0x20000000)\n"
		"print(r:getAttr(1), r:getAttr(4) == 0x20000000)\n"
		"r:setAttr(2, 3.7) r:setAttr(3, -1) print(r:getAttr(2), r:getAttr(3))\n"
		"r:setAttr(2, 1e300) print(r:getAttr(2) == 2^32)\n"
		"print('refused', select('#', r:getAttr(5)), select('#', r:getAttr(0)))\n"
		"r:setBase(1) print('below the base', select('#', r:getAttr(1)))\n");
	EXPECT_NE(output.find("1\ttrue\n3\t0\ntrue\n"), std::string::npos) << output;
	EXPECT_NE(output.find("No such attribute"), std::string::npos) << output;
	EXPECT_NE(output.find("refused\t0\t0\n"), std::string::npos) << output;
	EXPECT_NE(output.find("below the base\t0\n"), std::string::npos) << output;

	// A float holds 24 bits: a read must not store what it read back, or the
	// entry 4 with the X flip would lose its item number.
	KIVODeckRemapper* remapper = GlobalObject<KIVODeckRemapper>("r");
	EXPECT_EQ(remapper->Remap(4), 4 | kXFlip);

	KIVOAttrOp add;
	add.SetValue<float>(1.5f);
	remapper->SetRemap(3, 3);
	EXPECT_TRUE(remapper->HandleAttrOp(3, add, KIVOAttrOp::OP_ADD));
	EXPECT_EQ(remapper->Remap(3), 4u);
	KIVOAttrOp check;
	EXPECT_TRUE(remapper->HandleAttrOp(3, check, KIVOAttrOp::OP_CHECK));
	EXPECT_EQ(check.GetFlags(), ATTR_READ_WRITE);
	EXPECT_EQ(remapper->Remap(3), 4u);
}

TEST(DeckRemapper, LinkedEntriesFollowTheirSourceAtTheUpdate) {
	SimTestContext context;
	ASSERT_EQ(context.Run(
		"a = KIVOScriptNode.new() a:reserveAttrs(1) r = KIVODeckRemapper.new() r:reserve(4)\n"
		"r:setAttrLink(3, a, 0)\n"
		"a:setAttr(0, 2.5)\n"), 0);
	context.Step(0.0);
	EXPECT_EQ(GlobalObject<KIVODeckRemapper>("r")->Remap(3), 2u);
}

TEST(DeckRemapper, CountsTooLargeOrWrongAreRefused) {
	struct Case {
		const char* mScript;
		uint32_t mEntries;
		bool mLogged;
	};
	const Case cases[] = {
		{"r:reserve(0x0FFFFFFF + 1)", 0, true},
		{"r:reserve(1e300)", 0, true},
		{"r:reserve(-1)", 0, false},
		{"r:reserve(0/0)", 0, false},
		{"r:reserve()", 0, false},
		{"r:reserve('3')", 3, false}, // a numeric string, as Lua reads it
		{"r:reserve(2.9)", 2, false},
		{"r.reserve(KIVOScriptNode.new(), 2)", 4, false},
		{"r.setRemap(r)", 4, false},
	};
	for (const Case& c : cases) {
		SimTestContext context;
		const std::string output = context.RunCaptured(std::string("r = KIVODeckRemapper.new() r:reserve(4) ") + c.mScript);
		KIVODeckRemapper* remapper = GlobalObject<KIVODeckRemapper>("r");
		ASSERT_NE(remapper, nullptr);
		EXPECT_EQ(remapper->EntryCount(), c.mEntries) << c.mScript;
		EXPECT_EQ(output.find("cannot reserve") != std::string::npos, c.mLogged) << c.mScript << ": " << output;
	}
}
