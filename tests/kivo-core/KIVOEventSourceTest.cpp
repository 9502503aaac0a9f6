/*
 * Checks event listeners, the Lua functions that native code calls by event id. Instance sources
 * (TestNode) pass themselves as the first argument, while the global source (TestEventSingleton)
 * passes only the event's own arguments. Scripts set the listeners, C++ raises the events, and
 * captured stdout shows what was called. The static sLive counters show when the objects that
 * listeners captured are released.
 */
#include "KIVOTestContext.h"
#include "ScriptClassFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Raised(TestNode* node, uint32_t eventID, const char* argument) {
	// Raise's own result is dropped here; tests that need to know whether a listener was called
	// use Raise directly.
	return CapturedOutput([&] { node->Raise(eventID, argument); });
}

} // namespace

TEST(InstanceEventSource, ListenersGetTheSourceFirstAndOnlyFunctionsAreCalled) {
	KIVOTestContext context;
	TestNode::RegisterLuaType();
	// Listener 2 is a string: setting it raises no error, but getListener gives nil for it and
	// raising event 2 returns false, just as for event 9, which was never set.
	EXPECT_EQ(context.RunCaptured(
				  "node = TestNode.new()\n"
				  "print(node:getListener(1))\n"
				  "node:setListener(1, function(source, text) print(source == node, text) end)\n"
				  "node:setListener(2, 'not a function')\n"
				  "node:setListener(3, function() error('listener failed') end)\n"
				  "print(type(node:getListener(1)), node:getListener(2))\n"),
		"nil\nfunction\tnil\n");
	TestNode* node = GlobalObject<TestNode>("node");
	ASSERT_NE(node, nullptr);
	EXPECT_EQ(Raised(node, 1, "hello"), "true\thello\n");
	EXPECT_FALSE(node->Raise(2, "ignored"));
	EXPECT_FALSE(node->Raise(9, "ignored"));

	// The error is caught and printed, not passed on to the native code that raised the event.
	const std::string failure = Raised(node, 3, "x");
	EXPECT_NE(failure.find("listener failed"), std::string::npos);
	EXPECT_EQ(Raised(node, 1, "after"), "true\tafter\n"); // the raiser carries on

	// Setting nil removes a listener.
	context.Run("node:setListener(1, nil)");
	EXPECT_FALSE(node->Raise(1, "removed"));
	EXPECT_EQ(context.RunCaptured("print(node:getListener(1))"), "nil\n");
}

TEST(InstanceEventSource, NoListenerTableUntilOneIsSet) {
	KIVOTestContext context;
	TestNode::RegisterLuaType();
	context.Run("node = TestNode.new()");
	TestNode* node = GlobalObject<TestNode>("node");
	// Neither a look for a listener nor a failed raise may create the table, so a node without
	// listeners stays without one. Setting nil does create it, though it stores nothing.
	EXPECT_FALSE(node->Raise(1, "nobody"));
	EXPECT_FALSE(node->HasListenerTable());
	context.Run("node:setListener(1, nil)");
	EXPECT_TRUE(node->HasListenerTable());
}

TEST(InstanceEventSource, BadArgumentsAreLoggedAndIgnored) {
	KIVOTestContext context;
	TestNode::RegisterLuaType();
	TestFactory::RegisterLuaType();
	const std::string output = context.RunCaptured(
		"local node = TestNode.new()\n"
		"print(select('#', node:getListener('one')))\n"
		"node:setListener('one', print)\n"
		"TestNode.getInterfaceTable().setListener(TestFactory.new(), 1, print)\n");
	// The two messages count differently. A type mismatch leaves out self, so position 1 is the
	// event id; a bad cast counts self as position 1.
	EXPECT_NE(output.find("test:3: Param type mismatch at position 1: expected a 'number' but got a 'string'"), std::string::npos);
	EXPECT_NE(output.find("Bad cast at position 1: unexpected 'TestFactory'"), std::string::npos);
	EXPECT_NE(output.find("\n0\n"), std::string::npos);
}

TEST(InstanceEventSource, KeysATableCannotHoldAreIgnoredQuietly) {
	KIVOTestContext context;
	// With the type check on, the nil id would be reported first. The setting is made through the
	// context's log manager, so the context must exist before this line.
	KIVOLogMgr::Get()->SetTypeCheckLuaParams(false);
	TestNode::RegisterLuaType();
	// Lua raises an error when NaN or nil is used as a key in a table store. The bare "true" from
	// each pcall shows that no such error gets out.
	EXPECT_EQ(context.RunCaptured(
				  "local node = TestNode.new()\n"
				  "print(pcall(node.setListener, node, 0/0, print))\n"
				  "print(pcall(node.setListener, node, nil, print))\n"
				  "print(node:getListener(0/0))\n"),
		"true\ntrue\nnil\n");
}

TEST(InstanceEventSource, ListenersGoWithTheirSourcesUserdata) {
	KIVOTestContext context;
	TestNode::RegisterLuaType();
	TestFactory::RegisterLuaType();
	context.Run(
		"do\n"
		"  local node, captured = TestNode.new(), TestFactory.new()\n"
		"  node:setListener(1, function() return captured end)\n"
		"end");
	// The locals are out of scope, but no collection has run yet, so the captured object still
	// counts.
	EXPECT_EQ(TestFactory::sLive, 1);
	// One collection can leave what a finalised node still refers to for the next one, so two are
	// run before counting.
	CollectGarbage();
	CollectGarbage();
	EXPECT_EQ(TestNode::sLive, 0);
	EXPECT_EQ(TestFactory::sLive, 0);
}

TEST(GlobalEventSource, ClassFunctionsTakeTheIdWithOrWithoutTheClassTable) {
	KIVOTestContext context;
	TestEventSingleton::RegisterLuaType();
	// Called with a dot, the id is the first argument; called with a colon, the class table comes
	// first and is skipped. Both forms reach the same listeners. The id 'x' is ignored without a
	// message, and event 7 has no listener, so raising it prints nothing.
	EXPECT_EQ(context.RunCaptured(
				  "TestEventSingleton.setListener(5, function(text) print('plain', text) end)\n"
				  "TestEventSingleton:setListener(6, function(text) print('method', text) end)\n"
				  "TestEventSingleton.setListener('x', print)\n"
				  "print(TestEventSingleton.getListener(5) == TestEventSingleton:getListener(5))\n"
				  "print(TestEventSingleton.getListener('x'), TestEventSingleton.getListener(7))\n"),
		"true\nnil\tnil\n");
	TestEventSingleton* source = TestEventSingleton::Get();
	fflush(stdout);
	testing::internal::CaptureStdout();
	source->Raise(5, "a");
	source->Raise(6, "b");
	source->Raise(7, "c");
	fflush(stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "plain\ta\nmethod\tb\n");
}

TEST(GlobalEventSource, ListenersAreDroppedWithTheSingleton) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	TestEventSingleton::RegisterLuaType();
	context.Run(
		"do\n"
		"  local captured = TestFactory.new()\n"
		"  TestEventSingleton.setListener(1, function() return captured end)\n"
		"end");
	CollectGarbage();
	EXPECT_EQ(TestFactory::sLive, 1); // held by the singleton's listener table
	// The context is destroyed by hand, not at the end of the scope, so that the count can be
	// checked afterwards.
	context.Destroy();
	EXPECT_EQ(TestFactory::sLive, 0);
}

TEST(InstanceEventSource, DeletedByNativeCodeWithAListenerSet) {
	KIVOTestContext context;
	TestNode::RegisterLuaType();
	// The node is made and deleted by C++, while the script's global still refers to its userdata.
	TestNode* node = new TestNode();
	{
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		state.Push(static_cast<KIVOLuaObject*>(node));
		lua_setglobal(state, "node");
	}
	context.Run("node:setListener(1, print)");
	delete node;
	EXPECT_EQ(TestNode::sLive, 0);
	// The userdata can outlive the object, so it must have lost its metatable: without one, a
	// script cannot call methods on the deleted node.
	EXPECT_EQ(context.RunCaptured("print(getmetatable(node))"), "nil\n");
}
