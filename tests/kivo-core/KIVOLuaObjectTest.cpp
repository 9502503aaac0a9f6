#include "KIVOTestContext.h"
#include "ScriptClassFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An object made by a script, which let it go, with one native reference left.
TestFactory* CollectedButHeldNatively(KIVOTestContext& context) {
	TestFactory::RegisterLuaType();
	context.Run("object = TestFactory.new()");
	TestFactory* object = GlobalObject<TestFactory>("object");
	object->AddRef();
	context.Run("object = nil");
	CollectGarbage();
	return object;
}

// A report made from a script call: framed, with the Lua stack trace.
std::string FirstLineOfReport(const std::string& output) {
	const size_t start = output.find('\n');
	if (start == std::string::npos) return "";
	return output.substr(start + 1, output.find('\n', start + 1) - start - 1);
}

} // namespace

TEST(LuaObjectLifetime, FreedWhenLuaLetsGoLast) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	context.Run("object = TestFactory.new()");
	TestFactory* object = GlobalObject<TestFactory>("object");
	ASSERT_NE(object, nullptr);
	object->AddRef();
	object->DropRef(); // the native side lets go first: the userdata still owns it
	EXPECT_EQ(TestFactory::sLive, 1);
	context.Run("object = nil");
	CollectGarbage();
	EXPECT_EQ(TestFactory::sLive, 0);
}

TEST(LuaObjectLifetime, FreedWhenNativeCodeLetsGoLast) {
	KIVOTestContext context;
	TestFactory* object = CollectedButHeldNatively(context);
	EXPECT_TRUE(object->IsCollected());
	EXPECT_EQ(TestFactory::sLive, 1);
	object->DropRef();
	EXPECT_EQ(TestFactory::sLive, 0);
}

TEST(LuaObjectLifetime, KeptAliveWhilePinnedAndFreedAfterUnpin) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	context.Run("owner = TestFactory.new() do local child = TestFactory.new() child:setValue(5) owner:pin(child) owner:pin(child) end");
	CollectGarbage();
	EXPECT_EQ(TestFactory::sLive, 2);

	// find the child through the owner's ref table, the only thing holding it
	const std::string output = context.RunCaptured(
		"for key, count in pairs(owner:getRefTable()) do\n"
		"  if type(key) == 'userdata' then child = key print(key:getValue(), count) end\n"
		"end\n"
		"owner:unpin(child) print(owner:getRefTable()[child])\n"
		"owner:unpin(child) print(owner:getRefTable()[child])\n"
		"owner:unpin(child)\n"
		"child = nil");
	EXPECT_EQ(output, "5\t2\n1\nnil\n");
	CollectGarbage();
	EXPECT_EQ(TestFactory::sLive, 1);
}

// A script's pins go with the object that took them: no native owner is
// there to give them back.
TEST(LuaObjectLifetime, PinsAScriptLeftGoWithTheirPinner) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	context.Run(
		"do\n"
		"  local owner, child = TestFactory.new(), TestFactory.new()\n"
		"  owner:pin(child) owner:pin(child) owner:unpin(child) owner:unpin(child) owner:unpin(child)\n"
		"  owner:pin(child) owner:pin(TestFactory.new())\n"
		"end");
	CollectGarbage();
	CollectGarbage();
	EXPECT_EQ(TestFactory::sLive, 0);
}

TEST(LuaObjectLifetime, FinalizerRunsOnceWhenCollected) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	const std::string output = context.RunCaptured(
		"runs = 0\n"
		"do local object = TestFactory.new() object:setFinalizer(function(...) runs = runs + 1 print('args', select('#', ...)) end) end\n"
		"do local object = TestFactory.new() object:setFinalizer('bye') end\n"
		"do local object = TestFactory.new() object:setFinalizer('never') object:setFinalizer(nil) end\n"
		"do local object = TestFactory.new() object:setFinalizer(function() error('in finalizer') end) end\n"
		"collectgarbage('collect') collectgarbage('collect')\n"
		"print('runs', runs)");
	EXPECT_NE(output.find("args\t0\n"), std::string::npos);
	EXPECT_NE(output.find("bye\n"), std::string::npos);
	EXPECT_NE(output.find("in finalizer"), std::string::npos);
	EXPECT_EQ(output.find("never"), std::string::npos);
	EXPECT_NE(output.find("runs\t1\n"), std::string::npos);
	EXPECT_EQ(TestFactory::sLive, 0);
}

// Scripts reach the collect handler through the metatable: called by hand it
// must neither free an object that is still reachable nor touch a singleton.
TEST(LuaObjectLifetime, CollectHandlerCalledByHandFreesNothing) {
	const char* const calls[] = {
		"collect(object)",
		"collect(object) collect(object)",
		"collect(other)",
		"collect(S)",
		"collect(TestSingleton)",
		"collect(io.stdout)",
		"collect()",
	};
	for (const char* call : calls) {
		SCOPED_TRACE(call);
		KIVOTestContext context;
		TestFactory::RegisterLuaType();
		TestSingleton::RegisterLuaType();
		const std::string output = context.RunCaptured(
			"TestSingleton.extend('S')\n"
			"object, other = TestFactory.new(), TestFactory.new()\n"
			"object:setFinalizer('finalized') object:setValue(4)\n"
			"collect = getmetatable(object).__gc\n" +
			std::string(call) +
			"\nprint(object:getValue(), other:getClassName(), S.hello(), S:getClassName())\n");
		EXPECT_EQ(output, "4\tTestFactory\thello\tS\n");
		EXPECT_EQ(TestFactory::sLive, 2);
		// the real collection still frees each object once, finalizer and all
		EXPECT_EQ(context.RunCaptured("object, other = nil collectgarbage() collectgarbage()"), "finalized\n");
		EXPECT_EQ(TestFactory::sLive, 0);
		EXPECT_EQ(TestSingleton::Get()->TypeName(), std::string("TestSingleton"));
	}
}

TEST(LuaObjectMethods, ToStringAsksTheMemberTableForTheClassName) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	const std::string output = context.RunCaptured(
		"local object = TestFactory.new()\n"
		"print(tostring(object):match(' <(.*)>$'), object:getClassName(), object:getClass() == TestFactory)\n"
		"object.getClassName = function() return 'Custom' end\n"
		"print(tostring(object))\n"
		"object.getClassName = function() error('no') end\n"
		"print('name:' .. tostring(object):match(' (<.*>)$'))");
	// a failing getClassName is reported, and the name reads as empty
	const std::string masked = MaskAddresses(output);
	EXPECT_EQ(masked.substr(0, 42), "TestFactory\tTestFactory\ttrue\n0x? <Custom>\n");
	EXPECT_NE(masked.find("test:5: no"), std::string::npos);
	EXPECT_NE(masked.find("\nname:<>\n"), std::string::npos) << masked;
}

TEST(LuaObjectMethods, SetMembersDropsOldFieldsAndKeepsMethods) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	const std::string output = context.RunCaptured(
		"local object = TestFactory.new()\n"
		"object.old = 1\n"
		"local members = { given = 2 }\n"
		"object:setMembers(members)\n"
		"object.fresh = 3\n"
		"object:setValue(9)\n"
		"print(object.old, object.given, members.fresh, object:getValue())");
	EXPECT_EQ(output, "nil\t2\t3\t9\n");
}

TEST(LuaObjectMethods, SetInterfaceAffectsOnlyThatObject) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	const std::string output = context.RunCaptured(
		"local one, two = TestFactory.new(), TestFactory.new()\n"
		"local interface = { getValue = function() return 'own' end }\n"
		"interface.__index = interface\n"
		"one:setInterface(interface)\n"
		"print(one:getValue(), two:getValue(), one.setValue)\n"
		"two:setInterface(nil)\n"
		"print(two.getValue, pcall(function() two:getValue() end))");
	EXPECT_EQ(output.substr(0, 20), "own\t0\tnil\nnil\tfalse\t");
}

// setMembers and setInterface hand their argument to Lua as a metatable,
// which Lua does not check: anything but a table would corrupt the object or
// become the metatable of every value of its type.
TEST(LuaObjectMethods, TableSettersRefuseOtherValuesWithALogLine) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	struct Case {
		const char* call;
		const char* report;
	};
	const Case cases[] = {
		{"object:setMembers(5)", "test:1: Param type mismatch at position 1: expected a 'table' but got a 'number'"},
		{"object:setMembers('text')", "test:1: Param type mismatch at position 1: expected a 'table' but got a 'string'"},
		{"object:setMembers(nil)", "test:1: Param type mismatch at position 1: expected a 'table' but got a 'nil'"},
		{"object:setMembers()", "test:1: Param type mismatch at position 1: expected a 'table' but got a 'nil'"},
		{"object:setInterface(5)", "test:1: Param type mismatch at position 1: expected a 'table' but got a 'number'"},
		{"object:setInterface('text')", "test:1: Param type mismatch at position 1: expected a 'table' but got a 'string'"},
	};
	context.Run("object = TestFactory.new() object.field = 'kept'");
	for (const Case& c : cases) {
		SCOPED_TRACE(c.call);
		const std::string output = context.RunCaptured(std::string(c.call) + "\nobject:setValue(3) print(object:getValue(), object.field)");
		EXPECT_EQ(FirstLineOfReport(output), c.report);
		EXPECT_NE(output.find("3\tkept\n"), std::string::npos);
	}
	EXPECT_EQ(context.RunCaptured("print(debug.getmetatable(nil), getmetatable('').__index == string, debug.getmetatable(5))"),
		"nil\ttrue\tnil\n");
}

TEST(LuaObjectMethods, CalledOnSomethingElseReturnNothing) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	const std::string output = context.RunCaptured(
		"local methods = TestFactory.getInterfaceTable()\n"
		"print(select('#', methods.getClassName({})), select('#', methods.getClass(5)))");
	EXPECT_EQ(output, "0\t0\n");
}

// getClassName keeps its class's name ready made; taken from one class's
// interface and called on another's object it still answers for the object.
TEST(LuaObjectMethods, GetClassNameAnswersForTheObjectItIsCalledOn) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	TestNode::RegisterLuaType();
	EXPECT_EQ(context.RunCaptured(
				  "local methods = TestFactory.getInterfaceTable()\n"
				  "print(methods.getClassName(TestNode.new()), methods.getClassName(TestFactory.new()))\n"
				  "local many = {} for i = 1, 100 do many[i] = i end\n"
				  "print(TestFactory.new():getClassName(unpack(many)))"),
		"TestNode\tTestFactory\nTestFactory\n");
}

TEST(LuaObjectBinding, ADeletedObjectsUserdataIsRefusedWithALogLine) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	context.Run("holder = TestFactory.new() stale = TestFactory.new() getName = stale.getClassName");
	delete GlobalObject<TestFactory>("stale");
	EXPECT_EQ(TestFactory::sLive, 1);

	const std::string output = context.RunCaptured(
		"print(select('#', getName(stale)))\n"
		"holder:pin(stale)\n"
		"print(pcall(function() return stale:getValue() end))");
	EXPECT_EQ(FirstLineOfReport(output), "Bad cast at position 1: unexpected 'nil'");
	EXPECT_NE(output.find("0\n"), std::string::npos);
	EXPECT_NE(output.find("Bad cast at position 2: unexpected 'nil'"), std::string::npos);
	EXPECT_NE(output.find("false\t"), std::string::npos);
	context.Run("stale = nil holder = nil");
	CollectGarbage();
	EXPECT_EQ(TestFactory::sLive, 0);
}

// The collect handler never runs for an object deleted while its userdata
// lives, so the runtime's books must not keep its address for the reports.
TEST(LuaObjectBinding, ADeletedObjectLeavesTheRuntimesBooks) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Get();
	runtime->TrackLiveObjects(true);
	runtime->TrackCreationTraces(true);
	const uint32_t before = runtime->GetObjectCount();
	context.Run("stale = TestFactory.new()");
	TestFactory* object = GlobalObject<TestFactory>("stale");
	EXPECT_EQ(runtime->GetObjectCount(), before + 1);
	EXPECT_NE(runtime->FindCreationTrace(object), nullptr);
	delete object;
	EXPECT_EQ(runtime->GetObjectCount(), before);
	EXPECT_EQ(runtime->LiveObjectCount(), 0u);
	EXPECT_EQ(runtime->FindCreationTrace(object), nullptr);
}

TEST(LuaObjectBinding, PushAfterCollectionGivesNilAndNeverRebinds) {
	KIVOTestContext context;
	TestFactory* object = CollectedButHeldNatively(context);
	ASSERT_TRUE(object->IsCollected());

	for (int attempt = 0; attempt < 2; ++attempt) {
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		EXPECT_FALSE(object->PushToLua(state));
		EXPECT_TRUE(lua_isnil(state, -1));
		EXPECT_FALSE(object->HasLuaBinding());
	}
	// pinning it from another object must not bind it again either
	context.Run("owner = TestFactory.new()");
	GlobalObject<TestFactory>("owner")->PinObject(object);
	GlobalObject<TestFactory>("owner")->UnpinObject(object);
	EXPECT_FALSE(object->HasLuaBinding());
	EXPECT_EQ(object->RefCount(), 1u);
	object->DropRef();
	EXPECT_EQ(TestFactory::sLive, 1);
}

// Lua clears a weak reference to a userdata before that userdata's collect
// handler runs, and other code (here another object's finalizer) may run in
// between: the object must not get a second userdata in that gap.
TEST(LuaObjectBinding, PushBetweenUnreachableAndCollectedNeverRebinds) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	static TestFactory* held = nullptr;
	lua_register(KIVOLuaRuntime::Get()->MainState(), "pushHeld", [](lua_State* L) {
		KIVOLuaState(L).Push(static_cast<KIVOLuaObject*>(held));
		return 1;
	});
	context.Run("held = TestFactory.new()");
	held = GlobalObject<TestFactory>("held");
	held->AddRef();
	// the newer userdata is finalized first, while the older one waits
	context.Run(
		"held = nil\n"
		"do local other = TestFactory.new() other:setFinalizer(function() first, second = pushHeld(), pushHeld() end) end\n"
		"collectgarbage('collect')");
	EXPECT_TRUE(held->IsCollected());
	EXPECT_FALSE(held->HasLuaBinding());
	EXPECT_EQ(context.RunCaptured("print(first, second)"), "nil\tnil\n");
	held->DropRef();
	EXPECT_EQ(TestFactory::sLive, 0);
	context.Run("second = nil collectgarbage('collect')");
}

TEST(LuaObjectBinding, NeverBoundObjectsStayWithTheirCreator) {
	KIVOTestContext context;
	TestFactory* object = new TestFactory();
	object->AddRef();
	object->DropRef();
	EXPECT_EQ(TestFactory::sLive, 1);
	delete object;
}

TEST(LuaObjectBinding, CaptureSelfKeepsTheUserdataUntilReleased) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	TestFactory* object = new TestFactory();
	KIVOLuaStrongRef self;
	object->CaptureSelf(self);
	EXPECT_TRUE(object->HasLuaBinding());
	CollectGarbage();
	EXPECT_FALSE(object->IsCollected());
	{
		KIVOScopedLuaState state = object->ScopedSelf();
		EXPECT_EQ(state.GetLuaObject<TestFactory>(-1, false), object);
	}
	self.Reset();
	CollectGarbage();
	EXPECT_EQ(TestFactory::sLive, 0);
}
