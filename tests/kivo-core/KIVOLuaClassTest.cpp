/*
 * Checks how C++ classes appear to scripts: factory classes that make objects with new, singleton
 * classes that stand for one instance, and what extend derives from each. The tests register their
 * classes in a fresh KIVOTestContext, run a script and compare its output, where the tabs come
 * from Lua's print. Two singletons declared here cover teardown, one owning a child object and one
 * calling a script listener. Ids are drawn in order of first use and the lowest go last at
 * teardown, so the order of Affirm and RegisterLuaType calls is part of those tests.
 */
#include "KIVOTestContext.h"
#include "ScriptClassFixtures.h"

#include "kivo-core/KIVOLuaSharedPtr.h"

#include <gtest/gtest.h>

#include <string>

// D wraps the inherited new, so each object it makes gets the value 7. E sets no new of its own,
// yet its object holds 7 too, because creation passes through D's wrapper. E's describe calls D's
// through superInterface, giving "E>D:7". The base interface must stay untouched, which is why
// baseInterface.describe prints nil.
TEST(LuaFactoryClass, ExtendChainOfTwoLevels) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	const std::string output = context.RunCaptured(
		"local base, baseInterface = TestFactory, TestFactory.getInterfaceTable()\n"
		"TestFactory.extend('D', function(interface, class, superInterface, superClass)\n"
		"  print('D init', interface == D, superInterface == baseInterface, superClass == base, class ~= base)\n"
		"  function interface:describe() return 'D:' .. self:getValue() end\n"
		"  local previousNew = class.new\n"
		"  class.new = function() local object = previousNew() object:setValue(7) return object end\n"
		"end)\n"
		"local d = D.new()\n"
		"print(D.getClassName(), d:getClassName(), d:getClass() == D, d:describe(), tostring(d):match('<(.*)>'))\n"
		"D.extend('E', function(interface, class, superInterface, superClass)\n"
		"  print('E init', superClass == D, superInterface == D.getInterfaceTable())\n"
		"  function interface:describe() return 'E>' .. superInterface.describe(self) end\n"
		"end)\n"
		"local e = E.new(1, 2, 3)\n"
		"print(E.getClassName(), e:getClassName(), e:getClass() == E, e:describe(), E.ANSWER)\n"
		"print(TestFactory.getClassName(), TestFactory.new():getClassName(), baseInterface.describe)\n"
		"print(D.getInterfaceTable() ~= baseInterface, D.getInterfaceTable().getValue == baseInterface.getValue)\n");
	EXPECT_EQ(output,
		"D init\tfalse\ttrue\ttrue\ttrue\n"
		"D\tD\ttrue\tD:7\tD\n"
		"E init\ttrue\ttrue\n"
		"E\tE\ttrue\tE>D:7\t42\n"
		"TestFactory\tTestFactory\tnil\n"
		"true\ttrue\n");
}

// D was derived before TestFactory.new was replaced, so it still makes real objects with value 0,
// and the arguments given to new do not change that. Broken is derived afterwards and captures the
// replacement, whose string comes back as the single result.
TEST(LuaFactoryClass, DerivedNewKeepsTheBaseNewItWasMadeWith) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	const std::string output = context.RunCaptured(
		"TestFactory.extend('D')\n"
		"TestFactory.new = function() return 'replaced' end\n"
		"print(D.new():getClassName(), D.new('ignored', 5):getValue())\n"
		"D.extend('Plain') Plain.new = nil\n"
		"rawset(_G, 'Broken', nil) TestFactory.extend('Broken') \n"
		"print(select('#', Broken.new()), Broken.new())\n");
	EXPECT_EQ(output, "D\t0\n1\treplaced\n");
}

// The colon passes TestFactory itself as the first argument, so the table stands where the name
// belongs and 'D' where the initializer belongs. The function, now third, is not called, and
// getClassName returns the table it was given as a name.
TEST(LuaFactoryClass, ExtendCalledWithAColonPublishesUnderTheEmptyString) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	const std::string output = context.RunCaptured(
		"TestFactory:extend('D', function() print('init ran') end)\n"
		"print(D, _G[''].getClassName() == TestFactory)\n"
		"TestFactory.extend('W', function() error('init failed') end)\n"
		"print(W.getClassName())\n");
	// The first line takes nine characters; the tenth is a 't', where a run of the initializer
	// would have put the 'i' of "init ran".
	EXPECT_EQ(output.substr(0, 10), "nil\ttrue\nt");
	EXPECT_NE(output.find("init failed"), std::string::npos);
	// An initializer that raises an error does not undo the extend: W is published and knows its
	// name.
	EXPECT_EQ(output.substr(output.size() - 2), "W\n");
}

TEST(LuaFactoryClass, NewRefusedForClassesOnlyTheEngineCreates) {
	KIVOTestContext context;
	TestEngineMade::RegisterLuaType();
	const std::string output = context.RunCaptured(
		"print(select('#', TestEngineMade.new()))\n"
		"TestEngineMade.extend('Derived')\n"
		"print(Derived.new())\n");
	const std::string refusal = "Method 'new' is unsupported. Instances of this class are created by the engine or through another interface.";
	EXPECT_NE(output.find(refusal), std::string::npos);
	// Searching from one past the first match finds a second refusal, the one from Derived.new().
	EXPECT_NE(output.find(refusal, output.find(refusal) + 1), std::string::npos);
	// The base's new returns no values at all, so select counts 0, while the derived new below
	// gives one nil.
	EXPECT_NE(output.find("\n0\n"), std::string::npos);
	EXPECT_EQ(output.substr(output.size() - 4), "nil\n");
}

// Scripts may hold the class table, so a repeated registration must leave it in place. Singleton
// classes behave differently and get a new table.
TEST(LuaFactoryClass, RegisteringTwiceKeepsTheTables) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	context.Run("first = TestFactory");
	TestFactory::RegisterLuaType();
	EXPECT_EQ(context.RunCaptured("print(first == TestFactory)"), "true\n");
}

// Extending under its own name swaps the global from the base table to a userdata proxy, while the
// local base keeps the original. Assigning through the proxy stores the value in its metatable and
// leaves the base alone: rawget finds 5 in the one and nil in the other. S3 then finds extra,
// hello and assigned through its parent, and the base still answers "hello".
TEST(LuaSingletonClass, ExtendChainOfTwoLevels) {
	KIVOTestContext context;
	TestSingleton::RegisterLuaType();
	const std::string output = context.RunCaptured(
		"local base = TestSingleton\n"
		"print(type(base), base.getClassName(), base.pin, base.getRefTable, base.hello())\n"
		"TestSingleton.extend('TestSingleton', function(derived, super)\n"
		"  print('init', super == base, derived ~= base)\n"
		"  derived.extra = 'added'\n"
		"  derived.hello = function() return 'derived hello' end\n"
		"end)\n"
		"print(type(TestSingleton), TestSingleton.getClassName(), TestSingleton.hello(), TestSingleton.extra)\n"
		"TestSingleton.assigned = 5\n"
		"print(rawget(getmetatable(TestSingleton), 'assigned'), rawget(base, 'assigned'))\n"
		"TestSingleton.extend('S3', function(derived, super) print('S3 init', super.extra, super.assigned) end)\n"
		"print(S3.getClassName(), S3.extra, S3.hello(), S3.assigned)\n"
		"print(base.getClassName(), base.extra, base.hello())\n");
	EXPECT_EQ(output,
		"table\tTestSingleton\tnil\tnil\thello\n"
		"init\ttrue\ttrue\n"
		"userdata\tTestSingleton\tderived hello\tadded\n"
		"5\tnil\n"
		"S3 init\tadded\t5\n"
		"S3\tadded\tderived hello\t5\n"
		"TestSingleton\tnil\thello\n");
}

TEST(LuaSingletonClass, RegistrationAffirmsTheInstanceAndRebuildsTheTable) {
	KIVOTestContext context;
	// Nothing has created the singleton yet; the registration that follows does so as a side
	// effect.
	EXPECT_EQ(KIVOGlobalsRegistry::Current()->GetGlobal<TestSingleton>(), nullptr);
	TestSingleton::RegisterLuaType();
	EXPECT_NE(KIVOGlobalsRegistry::Current()->GetGlobal<TestSingleton>(), nullptr);
	context.Run("first = TestSingleton");
	TestSingleton::RegisterLuaType();
	EXPECT_EQ(context.RunCaptured("print(first ~= TestSingleton, TestSingleton.hello())"), "true\thello\n");
}

// The proxy of a derived singleton holds the singleton's pointer, so scripts
// can hand the singleton to methods that expect a bound object.
TEST(LuaSingletonClass, ItsProxyGivenToInstanceMethodsDoesNotBindIt) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	TestSingleton::RegisterLuaType();
	const std::string output = context.RunCaptured(
		"TestSingleton.extend('S')\n"
		"local object = TestFactory.new()\n"
		"object:pin(S) object:unpin(S)\n"
		"local methods = TestFactory.getInterfaceTable()\n"
		"methods.setMembers(S, {}) methods.setInterface(S, {})\n"
		"print(methods.getClassName(S), type(methods.getRefTable(S)), S.hello())\n");
	// getClassName on the proxy answers "TestSingleton" and not "S", since the interface method
	// reaches the native object behind it.
	EXPECT_EQ(output, "TestSingleton\ttable\thello\n");
	// The context's globals own the singleton, so neither pin and unpin nor the setters may leave
	// a binding or a reference count on it.
	EXPECT_FALSE(TestSingleton::Get()->HasLuaBinding());
	EXPECT_EQ(TestSingleton::Get()->RefCount(), 0u);
}

namespace {

// A singleton that keeps an object alive and lets it go in its destructor,
// as the engine's managers do with their children.
class TestOwnerSingleton : public KIVOGlobalClass<TestOwnerSingleton, KIVOLuaObject> {
public:
	TestOwnerSingleton() { SimpleRTTI<KIVOLuaObject>(this); }
	// The child is released through its owner, so this happens in the destructor body, while the
	// members and the base class are still alive.
	~TestOwnerSingleton() override { mChild.Set(*this, nullptr); }

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaSingletonClass<TestOwnerSingleton>::Get(); }
	const char* TypeName() const override { return "TestOwnerSingleton"; }
	static void RegisterLuaType() { KIVOLuaSingletonClass<TestOwnerSingleton>::Get()->FinishRegistration(); }

	KIVOLuaSharedPtr<TestFactory> mChild;
};

} // namespace

// Affirmed before its class registers, the singleton has the lower id and
// outlives its class object at teardown: letting its child go then must not
// stop the process for want of the class object.
TEST(LuaSingletonClass, InstanceOutlivingItsClassObjectLetsItsChildrenGo) {
	KIVOTestContext context;
	TestFactory::RegisterLuaType();
	// Takes the singleton's id before registration draws one for its class object; swapping these
	// two calls would undo the case under test.
	TestOwnerSingleton::Affirm();
	TestOwnerSingleton::RegisterLuaType();
	ASSERT_LT(KIVOGlobalID<TestOwnerSingleton>::GetID(), KIVOGlobalID<KIVOLuaSingletonClass<TestOwnerSingleton>>::GetID());
	TestOwnerSingleton* owner = TestOwnerSingleton::Get();
	owner->mChild.Set(*owner, new TestFactory());
	// Torn down explicitly, before the scope ends, so that the live count can be read afterwards.
	// A count of 0 shows that the owner's destructor released the child.
	context.Destroy();
	EXPECT_EQ(TestFactory::sLive, 0);
}

namespace {

// A singleton that raises event 1 as its context tears it down, as the
// simulation raises its finalize event.
class TestFinalizingSingleton : public KIVOGlobalClass<TestFinalizingSingleton, KIVOGlobalEventSource> {
public:
	TestFinalizingSingleton() { SimpleRTTI<KIVOGlobalEventSource>(this); }

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaSingletonClass<TestFinalizingSingleton>::Get(); }
	const char* TypeName() const override { return "TestFinalizingSingleton"; }
	static void RegisterLuaType() { KIVOLuaSingletonClass<TestFinalizingSingleton>::Get()->FinishRegistration(); }

	// Publishes setListener on the class table, which is how the test's script installs its
	// listener for event 1.
	void FillClassTable(KIVOLuaState& state) override {
		state.SetField(-1, "setListener", static_cast<lua_CFunction>(&KIVOGlobalEventSource::_setListener<TestFinalizingSingleton>));
	}

	void BeforeGlobalsDeleted() override {
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		// When a listener is set, FetchListener leaves it on the stack for the call, which takes
		// no arguments and keeps no results. The call is protected so that a script error does not
		// break out of teardown.
		if (FetchListener(1, state)) state.ProtectedCall(0, 0);
	}
};

} // namespace

// Registered first, the finalizing singleton has the lowest ids of the test's
// classes: its listener runs once the later classes and singletons are gone,
// and what it asks of them gives nil or nothing.
TEST(LuaClassTeardown, ListenersRunByTeardownFindLaterClassesGone) {
	struct Case {
		const char* listener;
		const char* output;
	};
	// Objects outlive their classes here: holder loses its class but still gives its name and
	// value, and can take new members. The proxy S keeps its own name, while the interface method
	// called on it returns no values.
	const Case cases[] = {
		{"print(TestFactory.new(), D.new())", "nil\tnil\n"},
		{"print(holder:getClass(), holder:getClassName(), holder:getValue())", "nil\tTestFactory\t0\n"},
		{"holder:setMembers({ field = 1 }) print(holder.field)", "1\n"},
		{"print(pushFresh())", "nil\n"},
		{"TestEventSingleton.setListener(1, print) print(TestEventSingleton:getListener(1))", "nil\n"},
		// a derived singleton's proxy no longer leads to its deleted singleton
		{"KIVOLogMgr.setLogLevel(KIVOLogMgr.LOG_NONE) print(select('#', methods.getClassName(S)), S:getClassName())",
			"0\tS\n"},
	};
	// Static because a lambda converted to a lua_CFunction cannot capture, so pushFresh has to
	// reach the object without one.
	static TestFactory* fresh = nullptr;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.listener);
		KIVOTestContext context;
		TestFinalizingSingleton::RegisterLuaType();
		TestFactory::RegisterLuaType();
		TestEventSingleton::RegisterLuaType();
		fresh = new TestFactory();
		lua_register(KIVOLuaRuntime::Get()->MainState(), "pushFresh", [](lua_State* L) {
			KIVOLuaState(L).Push(static_cast<KIVOLuaObject*>(fresh));
			return 1;
		});
		// The objects, derived classes and method table are made now, while the classes exist, and
		// kept in globals for the listener to find during teardown.
		context.Run(std::string("holder = TestFactory.new() TestFactory.extend('D') TestEventSingleton.extend('S')\n"
								"methods = TestFactory.getInterfaceTable()\n"
								"TestFinalizingSingleton.setListener(1, function() ") +
			c.listener + " end)");
		// The listener prints from inside Destroy, so the capture has to enclose that call.
		EXPECT_EQ(CapturedOutput([&] { context.Destroy(); }), c.output);
		// never bound, the object stays with its creator
		EXPECT_FALSE(fresh->HasLuaBinding());
		// Pushing it after its class had gone gave nil and no binding, so no script owns it and
		// the test must delete it. The count below then reaches 0 only if holder was freed with
		// the context.
		delete fresh;
		EXPECT_EQ(TestFactory::sLive, 0);
	}
}
