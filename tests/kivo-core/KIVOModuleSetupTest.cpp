/*
 * Pins the order in which type ids are handed out when a context is created and a module set-up is
 * run, and what follows from that order. Running the set-up affirms its singleton first and then
 * registers its classes, each of which notes itself in the shared fixture journal. The second test
 * shows that published classes belong to one context, although ids are per process.
 */
#include "KIVOTestContext.h"
#include "ScriptClassFixtures.h"

#include "kivo-core/KIVODeserializer.h"
#include "kivo-core/KIVOModuleSetup.h"
#include "kivo-core/KIVOSerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A module set-up as a later subsystem writes one: a singleton affirmed
// first, then its classes in their fixed order.
KIVOModuleSetup TestModule() {
	return KIVOModuleSetup()
		.Affirm<TestEventSingleton>()
		.Register<TestFactory>()
		.Register<TestSingleton>()
		.Register<TestEventSingleton>()
		.Register<TestEngineMade>();
}

} // namespace

// Each test runs in a process of its own, so ids start at 0 here.
TEST(ModuleSetup, TypeIdsFollowContextCreationThenTheModuleLists) {
	KIVOTestContext context;
	EXPECT_EQ(KIVOGlobalID<KIVOLuaRuntime>::GetID(), 0u);
	EXPECT_EQ(KIVOGlobalID<KIVOLogMgr>::GetID(), 1u);
	EXPECT_EQ(KIVOGlobalID<KIVOLuaSingletonClass<KIVOLuaRuntime>>::GetID(), 2u);
	EXPECT_EQ(KIVOGlobalID<KIVOLuaFactoryClass<KIVODeserializer>>::GetID(), 3u);
	EXPECT_EQ(KIVOGlobalID<KIVOLuaSingletonClass<KIVOLogMgr>>::GetID(), 4u);
	EXPECT_EQ(KIVOGlobalID<KIVOLuaFactoryClass<KIVOSerializer>>::GetID(), 5u);

	const KIVOModuleSetup module = TestModule();
	EXPECT_EQ(module.AffirmCount(), 1u);
	EXPECT_EQ(module.RegisterCount(), 4u);
	module.Run();
	// Affirming creates the event singleton before any class is registered, so it gets 6.
	// Registering TestSingleton's class takes 8 and then 9 for the instance itself, while the
	// event singleton's class takes just 10, as its instance already exists.
	EXPECT_EQ(KIVOGlobalID<TestEventSingleton>::GetID(), 6u);
	EXPECT_EQ(KIVOGlobalID<KIVOLuaFactoryClass<TestFactory>>::GetID(), 7u);
	EXPECT_EQ(KIVOGlobalID<KIVOLuaSingletonClass<TestSingleton>>::GetID(), 8u);
	EXPECT_EQ(KIVOGlobalID<TestSingleton>::GetID(), 9u);
	EXPECT_EQ(KIVOGlobalID<KIVOLuaSingletonClass<TestEventSingleton>>::GetID(), 10u);
	EXPECT_EQ(KIVOGlobalID<KIVOLuaFactoryClass<TestEngineMade>>::GetID(), 11u);

	EXPECT_EQ(FixtureJournal(),
		(std::vector<std::string> {"fill TestFactory", "fill TestSingleton", "fill TestEventSingleton", "fill TestEngineMade"}));
	EXPECT_EQ(context.RunCaptured(
				  "for _, name in ipairs({'KIVOLuaRuntime', 'KIVOLogMgr', 'TestFactory', 'TestSingleton', 'TestEventSingleton', 'TestEngineMade'}) do\n"
				  "  io.write(name, '=', _G[name].getClassName(), ' ')\n"
				  "end"),
		"KIVOLuaRuntime=KIVOLuaRuntime KIVOLogMgr=KIVOLogMgr TestFactory=TestFactory TestSingleton=TestSingleton "
		"TestEventSingleton=TestEventSingleton TestEngineMade=TestEngineMade ");

	// teardown runs from the highest id: the later singleton goes first
	FixtureJournal().clear();
	// TestSingleton has id 9 and TestEventSingleton id 6, so they are deleted in the reverse of
	// the order in which they were made.
	context.Destroy();
	EXPECT_EQ(FixtureJournal(), (std::vector<std::string> {"delete TestSingleton", "delete TestEventSingleton"}));
}

TEST(ModuleSetup, ClassesOfAnotherContextAreNotPublishedHere) {
	{
		// The inner scope destroys this context before the second one is created, so the two are
		// never alive together.
		KIVOTestContext first;
		TestModule().Run();
		EXPECT_NE(KIVOGlobalsRegistry::Current()->GetGlobal<KIVOLuaFactoryClass<TestFactory>>(), nullptr);
	}
	KIVOTestContext second;
	EXPECT_EQ(KIVOGlobalsRegistry::Current()->GetGlobal<KIVOLuaFactoryClass<TestFactory>>(), nullptr);
	EXPECT_EQ(KIVOGlobalsRegistry::Current()->GetGlobal<TestSingleton>(), nullptr);
	EXPECT_EQ(second.RunCaptured("print(TestFactory, TestSingleton)"), "nil\tnil\n");
	// The class already got its type id under the first context; registering it again must still
	// publish it in this one.
	TestFactory::RegisterLuaType();
	EXPECT_EQ(second.RunCaptured("print(TestFactory.getClassName())"), "TestFactory\n");
}
