/*
 * Runs script nodes, whose attributes are a plain array of floats sized by reserveAttrs, through
 * Lua and whole update passes. In a pass a node first pulls its linked values, then calls its
 * update listener, then its callback, and nodes linked to it pull what the callback wrote. The
 * tests read results from printed text or from the node object, and cover indices outside the
 * reserved count from both sides of a link.
 */
#include "kivo-sim/SimTestFixtures.h"

#include <gtest/gtest.h>

#include <string>

TEST(ScriptNode, AttributesAreIndicesBelowTheReservedCount) {
	GraphTestContext context;
	const std::string output = context.RunCaptured(
		"local n = KIVOScriptNode.new()\n"
		"print('none', select('#', n:getAttr(0)))\n"
		"n:reserveAttrs(3)\n"
		"print(n:getAttr(0), n:getAttr(1), n:getAttr(2), select('#', n:getAttr(3)))\n"
		"n:setAttr(1, 5) n:setAttr(2, 6)\n"
		"n:reserveAttrs(3)\n"
		"print(n:getAttr(1), n:getAttr(2))\n"
		"n:setAttr(TestAttrNode.ATTR_VALUE, 8)\n" // only the index part counts
		"print(n:getAttr(0), n:getAttr(0x10000), KIVOScriptNode.EVENT_UPDATE)\n");
	EXPECT_NE(output.find("No such attribute"), std::string::npos) << output;
	EXPECT_NE(output.find("none\t0\n"), std::string::npos) << output;
	// Three fresh attributes read as 0, and the fourth 0 is a count: getAttr(3) returns no value
	// at all, rather than nil.
	EXPECT_NE(output.find("0\t0\t0\t0\n"), std::string::npos) << output;
	// Reserving again clears the values even when the count stays 3, so the 5 and 6 set before are
	// gone. ATTR_VALUE and 0x10000 both come down to index 0, which is why both reads give 8.
	EXPECT_NE(output.find("0\t0\n8\t8\t0\n"), std::string::npos) << output;
}

TEST(ScriptNode, LinkedValuesArePulledBeforeTheCallback) {
	GraphTestContext context;
	context.Run(
		"a = TestAttrNode.new()\n"
		"n = KIVOScriptNode.new() n:reserveAttrs(2)\n"
		"n:setAttrLink(1, a, TestAttrNode.ATTR_VALUE)\n"
		"n:setCallback(function(node) print('callback', node == n, node:getAttr(1)) node:setAttr(0, node:getAttr(1) * 2) end)\n"
		"n:setListener(KIVOScriptNode.EVENT_UPDATE, function(node) print('listener', node:getAttr(1)) end)\n"
		"m = TestAttrNode.new() m:setName('m') m:setAttrLink(TestAttrNode.ATTR_VALUE, n, 0)\n"
		"a:setAttr(TestAttrNode.ATTR_VALUE, 5)\n");
	std::string output = CapturedOutput([&] { context.Step(0.0f); });
	// The 5 set on a is visible to the listener and to the callback, so the pull comes before
	// both. The callback then stores 5 * 2 in attribute 0, and m receives 10 in the same pass.
	EXPECT_EQ(output, "listener\t5\ncallback\ttrue\t5\n");
	EXPECT_EQ(GlobalObject<TestAttrNode>("m")->mValue, 10.0f);
	// The link reports the source id with both access flags added: index 0 plus 0xC0000000.
	EXPECT_EQ(context.RunCaptured("print(select(2, m:getAttrLink(TestAttrNode.ATTR_VALUE)) == 0xC0000000)"), "true\n");

	// an error in the callback is reported and the pass goes on
	context.Run("n:setCallback(function() error('callback failed') end) a:setAttr(TestAttrNode.ATTR_VALUE, 1)");
	output = CapturedOutput([&] { context.Step(0.0f); });
	EXPECT_NE(output.find("callback failed"), std::string::npos) << output;
	// The failing callback never writes attribute 0, so m pulls the old 10 again, while attribute
	// 1 already holds the new 1 because the pull ran before the error.
	EXPECT_EQ(GlobalObject<TestAttrNode>("m")->mValue, 10.0f);
	EXPECT_EQ(context.RunCaptured("print(n:getAttr(1))"), "1\n");
}

// Each refused call leaves the count at 1: index 0 still reads 0 and index 1 returns nothing. The
// reserve of 1e12 must be cut down to what a 16-bit index can reach, so 65535 is the index to
// probe.
TEST(ScriptNode, BadArgumentsChangeNothingAndHugeReservesAreCapped) {
	GraphTestContext context;
	const std::string output = context.RunCaptured(
		"local n = KIVOScriptNode.new() n:reserveAttrs(1)\n"
		"n:setCallback('not a function') n:reserveAttrs('two') n.reserveAttrs(TestAttrNode.new(), 4)\n"
		"print(n:getAttr(0), select('#', n:getAttr(1)))\n"
		"n:reserveAttrs(1e12)\n"
		"print('last', n:getAttr(65535))\n");
	EXPECT_NE(output.find("Param type mismatch"), std::string::npos) << output;
	EXPECT_NE(output.find("Bad cast at position 1: unexpected 'TestAttrNode'"), std::string::npos) << output;
	EXPECT_NE(output.find("0\t0\n"), std::string::npos) << output;
	// the last index an id can name exists
	EXPECT_NE(output.find("last\t0\n"), std::string::npos) << output;
}

// A pull between two script nodes copies the float directly; it must move
// what the get and set records move, an index past either end's count
// included, also when the counts change after the link was made.
TEST(ScriptNode, PullsBetweenScriptNodesMoveWhatTheAttributeRecordsMove) {
	struct Case {
		const char* name;
		const char* script; // s holds 10, 11 and d 100, 101; then this runs
		const char* values; // d's first five values after a pass, x past its count
	};
	// A link whose index is past the count on either end moves nothing, and a shrink also clears
	// what remains. After s:reserveAttrs(1) the link from index 1 has no source, so d keeps 100;
	// after d:reserveAttrs(1) only a cleared index 0 is left.
	const Case cases[] = {
		{"indices in range", "d:setAttrLink(1, s, 0)", "100 10 x x x"},
		{"class bits of the ids are ignored", "d:setAttrLink(TestAttrNode.ATTR_VALUE, s, 0x10001)", "11 101 x x x"},
		{"source shrunk after linking", "d:setAttrLink(0, s, 1) s:reserveAttrs(1)", "100 101 x x x"},
		{"destination shrunk after linking", "d:setAttrLink(1, s, 0) d:reserveAttrs(1)", "0 x x x x"},
		{"values on the heap", "s:reserveAttrs(5) s:setAttr(4, 7) d:reserveAttrs(5) d:setAttrLink(4, s, 4)", "0 0 0 0 7"},
		{"source grown after linking", "d:setAttrLink(0, s, 0) s:reserveAttrs(6) s:setAttr(0, 3)", "3 101 x x x"},
	};
	for (const Case& c : cases) {
		GraphTestContext context;
		context.Run("s = KIVOScriptNode.new() s:reserveAttrs(2) s:setAttr(0, 10) s:setAttr(1, 11)\n"
					"d = KIVOScriptNode.new() d:reserveAttrs(2) d:setAttr(0, 100) d:setAttr(1, 101)\n");
		ASSERT_EQ(context.Run(c.script), 0) << c.name;
		// Scheduling the source is enough to have d updated too, since dependents are listed along
		// with it.
		context.Run("s:scheduleUpdate()");
		context.Step(0.0f);
		KIVOScriptNode* d = GlobalObject<KIVOScriptNode>("d");
		std::string values;
		for (uint32_t index = 0; index < 5; ++index) {
			// FindAttr gives null past the count, which keeps a missing attribute (x) apart from
			// one that holds 0.
			const float* value = d->FindAttr(index);
			if (!values.empty()) values += ' ';
			values += value ? std::to_string(static_cast<int>(*value)) : "x";
		}
		EXPECT_EQ(values, c.values) << c.name;
	}
}
