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
	EXPECT_NE(output.find("0\t0\t0\t0\n"), std::string::npos) << output;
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
	EXPECT_EQ(output, "listener\t5\ncallback\ttrue\t5\n");
	EXPECT_EQ(GlobalObject<TestAttrNode>("m")->mValue, 10.0f);
	EXPECT_EQ(context.RunCaptured("print(select(2, m:getAttrLink(TestAttrNode.ATTR_VALUE)) == 0xC0000000)"), "true\n");

	// an error in the callback is reported and the pass goes on
	context.Run("n:setCallback(function() error('callback failed') end) a:setAttr(TestAttrNode.ATTR_VALUE, 1)");
	output = CapturedOutput([&] { context.Step(0.0f); });
	EXPECT_NE(output.find("callback failed"), std::string::npos) << output;
	EXPECT_EQ(GlobalObject<TestAttrNode>("m")->mValue, 10.0f);
	EXPECT_EQ(context.RunCaptured("print(n:getAttr(1))"), "1\n");
}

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
