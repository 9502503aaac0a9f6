#include "KIVOTestContext.h"

#include "kivo-core/KIVOLuaRef.h"
#include "kivo-core/KIVOLuaRuntime.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(LuaRefTable, IssuesIdsInOrderAndReusesTheLastReleasedFirst) {
	KIVOTestContext context;
	KIVOLuaRefTable& table = KIVOLuaRuntime::Get()->GetStrongRefTable();
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	state.Push("value");
	// the runtime's own references may already hold ids: count from there
	const int first = table.Ref(state, -1);
	EXPECT_EQ(table.Ref(state, -1), first + 1);
	EXPECT_EQ(table.Ref(state, -1), first + 2);
	table.Unref(first + 1);
	table.Unref(first);
	EXPECT_EQ(table.Ref(state, -1), first);
	EXPECT_EQ(table.Ref(state, -1), first + 1);
	EXPECT_EQ(table.Ref(state, -1), first + 3);
}

TEST(LuaRefTable, RefillsTheFreeIdsAChunkAtATime) {
	KIVOTestContext context;
	KIVOLuaRefTable table;
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	table.OpenWeak(state);
	state.Push(1.0);
	for (int id = 1; id <= 1024; ++id) ASSERT_EQ(table.Ref(state, -1), id);
	EXPECT_EQ(table.Ref(state, -1), 1025);
	EXPECT_EQ(table.Ref(state, -1), 1026);
	table.Unref(7);
	EXPECT_EQ(table.Ref(state, -1), 7);
}

TEST(LuaRef, StrongKeepsItsValueAndWeakLetsItGo) {
	KIVOTestContext context;
	KIVOLuaStrongRef strong;
	KIVOLuaWeakRef weak;
	{
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		luaL_dostring(state, "return { 'kept' }, { 'dropped' }");
		strong.Capture(state, -2);
		weak.Capture(state, -1);
	}
	ASSERT_TRUE(strong);
	ASSERT_TRUE(weak);
	lua_gc(context.State(), LUA_GCCOLLECT, 0);

	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	EXPECT_TRUE(strong.PushValue(state));
	EXPECT_EQ(state.GetField<const char*>(-1, 1, ""), std::string("kept"));

	const int top = state.TopIndex();
	EXPECT_FALSE(weak.PushValue(state));
	EXPECT_EQ(state.TopIndex(), top + 1);
	EXPECT_TRUE(lua_isnil(state, -1));
	EXPECT_FALSE(weak);

	// the dead value's id is the next one issued
	KIVOLuaWeakRef next;
	state.Push("again");
	next.Capture(state, -1);
	KIVOLuaWeakRef after;
	after.Capture(state, -1);
	EXPECT_TRUE(next);
	EXPECT_TRUE(after.PushValue(state));
}

TEST(LuaRef, NilLeavesAHandleEmptyAndEmptyPushesNil) {
	KIVOTestContext context;
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	KIVOLuaStrongRef ref;
	state.Push();
	ref.Capture(state, -1);
	EXPECT_FALSE(ref);
	EXPECT_TRUE(ref.IsNil());
	const int top = state.TopIndex();
	EXPECT_FALSE(ref.PushValue(state));
	EXPECT_EQ(state.TopIndex(), top + 1);
	EXPECT_TRUE(lua_isnil(state, -1));

	state.Push(4.0);
	ref.Capture(state, -1);
	{
		KIVOScopedLuaState self = ref.GetSelf();
		EXPECT_EQ(self.ReadValue<int32_t>(-1, 0), 4);
	}
	ref.Reset();
	EXPECT_FALSE(ref);
}

TEST(LuaRef, HandlesOutlivingTheirContextEmptyQuietly) {
	auto strong = std::make_unique<KIVOLuaStrongRef>();
	auto weak = std::make_unique<KIVOLuaWeakRef>();
	{
		KIVOTestContext context;
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		state.Push("value");
		strong->Capture(state, -1);
		weak->Capture(state, -1);
	}
	strong->Reset();
	EXPECT_FALSE(*strong);
	weak.reset();
}
