/*
 * Exercises the ways native code holds on to Lua values: numbered entries in a ref table, strong
 * and weak handles, member references stored with an owner's userdata, and shared pointers that
 * pin a target object. The tests work on the runtime of the selected context, so a KIVOTestContext
 * normally comes first and outlives the scoped states taken from it. Collections are forced
 * between steps to show what Lua still reaches. RefOwner's live counter then tells a collected
 * userdata from a deleted object, and PinCount reads pins straight from the owner's table.
 */
#include "KIVOTestContext.h"

#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRef.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-core/KIVOLuaSharedPtr.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A script class that holds a shared pointer and a member reference.
class RefOwner : public KIVOLuaObject {
public:
	RefOwner() {
		SimpleRTTI<KIVOLuaObject>(this);
		++sLive;
	}
	~RefOwner() override {
		// The target has to be let go while the owner is still whole, because Set takes the owner
		// as an argument. Owners that never had a target also pass through here, so Set must
		// accept nullptr on an empty pointer.
		mTarget.Set(*this, nullptr);
		--sLive;
	}
	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<RefOwner>::Get(); }
	const char* TypeName() const override { return "RefOwner"; }

	KIVOLuaSharedPtr<RefOwner> mTarget;
	KIVOLuaMemberRef mMember;
	static int sLive;
};

int RefOwner::sLive = 0;

// The pin count that the owner's ref table holds for the target.
uint32_t PinCount(RefOwner* owner, RefOwner* target) {
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	// 99 is a count no test expects, so a missing table or userdata can't pass for the 0 of an
	// unpinned target.
	if (!owner->FetchRefTable(state) || !target->PushToLua(state)) return 99;
	// The target's userdata on top is the key and the ref table lies under it; an absent key gives
	// nil, which reads as 0.
	lua_rawget(state, -2);
	return state.ReadValue<uint32_t>(-1, 0);
}

} // namespace

TEST(LuaRefTable, IssuesIdsInOrderAndReusesTheLastReleasedFirst) {
	KIVOTestContext context;
	KIVOLuaRefTable& table = KIVOLuaRuntime::Get()->GetStrongRefTable();
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	state.Push("value");
	// the runtime's own references may already hold ids: count from there
	const int first = table.Ref(state, -1);
	EXPECT_EQ(table.Ref(state, -1), first + 1);
	EXPECT_EQ(table.Ref(state, -1), first + 2);
	// With first = 5 the table has issued 5, 6 and 7. Releasing 6 and then 5 brings back 5, then
	// 6, and after those the next fresh id, 8.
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
	// A table of its own starts at 1. ASSERT stops at the first wrong id instead of reporting a
	// thousand.
	for (int id = 1; id <= 1024; ++id) ASSERT_EQ(table.Ref(state, -1), id);
	EXPECT_EQ(table.Ref(state, -1), 1025);
	EXPECT_EQ(table.Ref(state, -1), 1026);
	table.Unref(7);
	EXPECT_EQ(table.Ref(state, -1), 7);
}

// A store that raises (the table failing to grow) takes no id: the id it
// was to get is the next reference's.
TEST(LuaRefTable, AStoreThatFailsLeavesItsIdFree) {
	KIVOTestContext context;
	// Static, like taken, because lua_pushcfunction needs a lambda without captures, and such a
	// lambda can reach just variables with static storage.
	static KIVOLuaRefTable table;
	static int taken = 0;
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	table.OpenStrong(state);
	// an empty table must grow for its first value
	lua_pushcfunction(state, [](lua_State* L) {
		KIVOLuaState caller(L);
		caller.Push("value");
		taken = table.Ref(caller, -1);
		return 0;
	});
	lua_setglobal(state, "refOne");
	EXPECT_GT(RefuseEachAllocation("refOne()"), 0);
	// Had a refused attempt used up an id, the attempt that succeeded would have got 2 or more.
	EXPECT_EQ(taken, 1);
	state.Push(1.0);
	EXPECT_EQ(table.Ref(state, -1), 2);
	// The static table outlives this context, so it is closed by hand while its state is open.
	table.Close();
}

TEST(LuaRef, StrongKeepsItsValueAndWeakLetsItGo) {
	KIVOTestContext context;
	KIVOLuaStrongRef strong;
	KIVOLuaWeakRef weak;
	{
		// The scope's end takes both tables off the stack; left there, the second would survive
		// the collection.
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		luaL_dostring(state, "return { 'kept' }, { 'dropped' }");
		strong.Capture(state, -2);
		weak.Capture(state, -1);
	}
	ASSERT_TRUE(strong);
	ASSERT_TRUE(weak);
	CollectGarbage();

	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	EXPECT_TRUE(strong.PushValue(state));
	EXPECT_EQ(state.GetField<const char*>(-1, 1, ""), std::string("kept"));

	const int top = state.TopIndex();
	// A dead weak handle still pushes one value, a nil, so the caller's stack grows by one whether
	// the push succeeds or fails.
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

// Both contexts issue the same table and value ids: a handle of one pushed
// while the other is selected would read the other's value.
TEST(LuaRef, PushedWhileAnotherContextIsSelectedGivesNil) {
	const auto capture = [](KIVOLuaRef& ref, const char* text) {
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		state.Push(text);
		ref.Capture(state, -1);
	};
	const auto pushed = [](KIVOLuaRef& ref) {
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		const bool live = ref.PushValue(state);
		return std::string(live ? "" : "dead ") + state.ReadValue<const char*>(-1, "nil");
	};
	KIVOTestContext context;
	KIVOGlobals* first = KIVOGlobalsRegistry::Current();
	KIVOLuaStrongRef firstRef;
	capture(firstRef, "first");
	// Make leaves the new context selected, so the setup and the capture that follow act on it.
	KIVOGlobals* second = KIVOGlobalsRegistry::Make();
	AKUCoreSetupContext();
	KIVOLuaStrongRef secondRef;
	capture(secondRef, "second");

	EXPECT_EQ(pushed(firstRef), "dead nil");
	EXPECT_EQ(pushed(secondRef), "second");
	KIVOGlobalsRegistry::Select(first);
	// The refusal above did not empty the handle: with its own context selected again it gives its
	// value.
	EXPECT_EQ(pushed(firstRef), "first");
	EXPECT_TRUE(firstRef);
	KIVOGlobalsRegistry::Select(second);
	KIVOGlobalsRegistry::Destroy(second);
	KIVOGlobalsRegistry::Select(first);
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

TEST(LuaMemberRef, LivesAsLongAsItsOwnersUserdata) {
	KIVOTestContext context;
	RefOwner* owner = new RefOwner();
	// Without this reference the collection below would delete the owner, and the later checks
	// would read freed memory.
	owner->AddRef();
	{
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		state.Push(owner);
		luaL_dostring(state, "return { 'member' }");
		owner->mMember.Capture(*owner, state, -1);
	}
	ASSERT_TRUE(owner->mMember);
	{
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		ASSERT_TRUE(owner->mMember.PushValue(state));
		// The string key "1" is not the integer key 1, under which the table constructor stored
		// the text.
		EXPECT_EQ(state.ReadStringField(-1, "1", "?"), "?");
		EXPECT_EQ(state.GetField<const char*>(-1, 1, ""), std::string("member"));
	}

	CollectGarbage();
	EXPECT_TRUE(owner->IsCollected());
	EXPECT_EQ(RefOwner::sLive, 1); // a native reference still holds it
	{
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		const int top = state.TopIndex();
		EXPECT_FALSE(owner->mMember.PushValue(state));
		// Unlike the strong and weak handles, a failed member push leaves nothing on the stack,
		// not even a nil.
		EXPECT_EQ(state.TopIndex(), top);
		EXPECT_FALSE(owner->mMember);
		EXPECT_FALSE(owner->PushToLua(state));
	}
	owner->DropRef();
	EXPECT_EQ(RefOwner::sLive, 0);
}

TEST(LuaSharedPtr, PinsTheNewTargetBeforeLettingTheOldOneGo) {
	KIVOTestContext context;
	RefOwner* owner = new RefOwner();
	RefOwner* first = new RefOwner();
	RefOwner* second = new RefOwner();
	{
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		state.Push(owner);
		lua_setglobal(state, "owner");
	}
	owner->mTarget.Set(*owner, first);
	// Setting the same target twice must not add up: both counts end at 1, not 2.
	owner->mTarget.Set(*owner, first);
	EXPECT_EQ(first->RefCount(), 1u);
	EXPECT_EQ(PinCount(owner, first), 1u);

	// nothing in Lua refers to the target but the owner's ref table
	CollectGarbage();
	EXPECT_FALSE(first->IsCollected());
	EXPECT_EQ(owner->mTarget.Get(), first);

	owner->mTarget.Set(*owner, second);
	EXPECT_EQ(second->RefCount(), 1u);
	// A count of 0 does not delete the object while its userdata lives, so first can still be read
	// here; the next collection takes it.
	EXPECT_EQ(first->RefCount(), 0u);
	EXPECT_EQ(PinCount(owner, first), 0u);
	CollectGarbage();
	EXPECT_EQ(RefOwner::sLive, 2); // the first target went with its userdata

	owner->mTarget.Set(*owner, nullptr);
	EXPECT_EQ(second->RefCount(), 0u);
	EXPECT_FALSE(owner->mTarget);
	context.Destroy();
	EXPECT_EQ(RefOwner::sLive, 0);
}

TEST(LuaSharedPtr, PinCountsPairUpWithUnpins) {
	KIVOTestContext context;
	RefOwner* owner = new RefOwner();
	RefOwner* target = new RefOwner();
	// Each pin adds one to the entry in the owner's table and one to the target's reference count,
	// and each unpin takes both back.
	owner->PinObject(target);
	owner->PinObject(target);
	EXPECT_EQ(PinCount(owner, target), 2u);
	EXPECT_EQ(target->RefCount(), 2u);
	owner->UnpinObject(target);
	EXPECT_EQ(PinCount(owner, target), 1u);
	owner->UnpinObject(target);
	EXPECT_EQ(PinCount(owner, target), 0u);
	EXPECT_EQ(target->RefCount(), 0u);
	target->AddRef();
	owner->UnpinObject(target); // not pinned any more: our reference stays
	EXPECT_EQ(target->RefCount(), 1u);
	target->DropRef();
	context.Destroy();
	EXPECT_EQ(RefOwner::sLive, 0);
}

TEST(LuaSharedPtr, ScriptsCreateOwnersAndSeeCollections) {
	KIVOTestContext context;
	KIVOLuaFactoryClass<RefOwner>::Get();
	const std::string output = context.RunCaptured(
		"KIVOLuaRuntime.reportGC(true)\n"
		"local object = RefOwner.new()\n"
		"print(RefOwner.getClassName(), tostring(object):match('<(.*)>'))\n"
		"object = nil collectgarbage('collect')\n");
	EXPECT_EQ(MaskAddresses(output), "RefOwner\tRefOwner\nGC RefOwner <0x?>\n");
	EXPECT_EQ(RefOwner::sLive, 0);
}

TEST(LuaRuntimeBooks, CountTrackAndTraceBoundObjects) {
	KIVOTestContext context;
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Get();
	KIVOLuaFactoryClass<RefOwner>::Get();
	const uint32_t baseCount = runtime->GetObjectCount();

	context.Run("before = RefOwner.new()");
	runtime->TrackLiveObjects(true);
	runtime->TrackCreationTraces(true);
	context.Run("local function make() return RefOwner.new() end\nafter = make()");
	EXPECT_EQ(runtime->GetObjectCount(), baseCount + 2);
	EXPECT_EQ(runtime->LiveObjectCount(), 1u);

	KIVOScopedLuaState state = runtime->ScopedState();
	lua_getglobal(state, "after");
	RefOwner* after = state.GetLuaObject<RefOwner>(-1, false);
	ASSERT_NE(after, nullptr);
	const STLString* trace = runtime->FindCreationTrace(after);
	ASSERT_NE(trace, nullptr);
	// from level 1: the script's call of new, not new itself
	EXPECT_EQ(std::string(*trace), "stack traceback:\n\ttest:1 in function 'make'\n\ttest:2 in main chunk\n");

	// Switching tracking off drops the live set, so it starts empty again although both objects
	// are alive.
	runtime->TrackLiveObjects(false);
	runtime->TrackLiveObjects(true);
	EXPECT_EQ(runtime->LiveObjectCount(), 0u);

	// The userdata on the stack would keep the object alive through the collection.
	lua_pop(state, 1);
	context.Run("before = nil after = nil");
	runtime->CollectUntilStable();
	EXPECT_EQ(runtime->GetObjectCount(), baseCount);
	// after points to a deleted object by now and serves as a lookup key, not to be followed.
	EXPECT_EQ(runtime->FindCreationTrace(after), nullptr);
	EXPECT_EQ(RefOwner::sLive, 0);
}

TEST(LuaObjectBinding, AUserdataOutlivingItsObjectLeadsNowhere) {
	KIVOTestContext context;
	RefOwner* owner = new RefOwner();
	{
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		state.Push(owner);
		lua_setglobal(state, "stale");
	}
	delete owner;
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	lua_getglobal(state, "stale");
	EXPECT_EQ(state.GetLuaObject<RefOwner>(-1, true), nullptr);
	// The metatable came off with the deletion; with it still on, a collect handler would run for
	// an object already freed.
	EXPECT_EQ(lua_getmetatable(state, -1), 0);
	CollectGarbage(); // no collect handler runs for it
	EXPECT_EQ(RefOwner::sLive, 0);
}
