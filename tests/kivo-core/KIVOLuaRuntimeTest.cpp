/*
 * Tests the runtime object itself: the byte count kept by Lua's allocator, error reports and the
 * user function that can replace them, full collections, the panic handler and the dumps that
 * scripts can ask for. Scripts run through KIVOTestContext and their printed output is compared,
 * while allocator and collection tests call the runtime directly and compare LuaHeapBytes before
 * and after. Heap sizes are used as differences, since the state has memory of its own from the
 * start.
 */
#include "KIVOTestContext.h"

#include "kivo-core/KIVOLuaRuntime.h"
#include "qx-base/QXTlsfPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(LuaRuntime, CountsLuaHeapBytesThroughItsAllocator) {
	KIVOTestContext context;
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Get();
	const uint32_t before = runtime->LuaHeapBytes();
	EXPECT_GT(before, 0u);

	// The arguments are those of a lua_Alloc: user data, block, old size, new size. The count
	// moves by new minus old, here +100, -60 and -40, and a new size of 0 frees the block and
	// returns null.
	void* block = KIVOLuaRuntime::TrackingAlloc(nullptr, nullptr, 0, 100);
	EXPECT_EQ(runtime->LuaHeapBytes(), before + 100);
	block = KIVOLuaRuntime::TrackingAlloc(nullptr, block, 100, 40);
	EXPECT_EQ(runtime->LuaHeapBytes(), before + 40);
	EXPECT_EQ(KIVOLuaRuntime::TrackingAlloc(nullptr, block, 40, 0), nullptr);
	EXPECT_EQ(runtime->LuaHeapBytes(), before);

	// a refused request leaves the count alone: Lua keeps its old block
	char poolMemory[4096];
	tlsf_pool_t pool = tlsf_pool_create(poolMemory, sizeof(poolMemory));
	tlsf_pool_set_slot(&pool);
	// A pool of 4096 bytes can't supply 1 << 30, so the request fails for certain.
	EXPECT_EQ(KIVOLuaRuntime::TrackingAlloc(nullptr, nullptr, 0, size_t{1} << 30), nullptr);
	// The slot was given the address of a local, so it is cleared before that goes out of scope.
	tlsf_pool_set_slot(nullptr);
	EXPECT_EQ(runtime->LuaHeapBytes(), before);

	runtime->SetAllocLogEnabled(true);
	testing::internal::CaptureStdout();
	block = KIVOLuaRuntime::TrackingAlloc(nullptr, nullptr, 0, 24);
	block = KIVOLuaRuntime::TrackingAlloc(nullptr, block, 24, 56);
	KIVOLuaRuntime::TrackingAlloc(nullptr, block, 56, 0);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Lua alloc: 24\nLua alloc: 56\n");
	runtime->SetAllocLogEnabled(false);
}

// A state's blocks must go back to the allocator that made them, so a pool
// installed while the state is open does not serve it; its own blocks are
// still counted.
TEST(LuaRuntime, StateKeepsTheAllocatorItWasOpenedWith) {
	KIVOTestContext context;
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Get();
	static char poolMemory[1 << 16];
	tlsf_pool_t pool = tlsf_pool_create(poolMemory, sizeof(poolMemory));
	tlsf_pool_set_slot(&pool);
	const uint32_t before = runtime->LuaHeapBytes();
	EXPECT_EQ(context.Run("big = {} for i = 1, 20000 do big[i] = { i } end"), 0);
	const uint32_t grown = runtime->LuaHeapBytes();
	context.Run("big = nil collectgarbage() collectgarbage()");
	tlsf_pool_set_slot(nullptr);
	// At 32 bytes or more for each of 20000 tables the heap grows past 640000 bytes, which the
	// 65536 of the pool could not hold.
	EXPECT_GT(grown, before + 20000 * 32);
	EXPECT_LT(runtime->LuaHeapBytes(), grown);
}

TEST(LuaRuntime, DebugCallReportsAnErrorAndReturns) {
	KIVOTestContext context;
	const std::string output = context.RunCaptured(
		"KIVOLuaRuntime.debugCall(function() error('deliberate') end)\n"
		"print('after')\n");
	// the trace starts at the call that failed, not at the handler printing it
	EXPECT_NE(output.find("test:1: deliberate\nstack traceback:\n\t[C] in function 'error'\n\ttest:1 in function <test:1>\n"),
		std::string::npos) << output;
	EXPECT_NE(output.find("\nafter\n"), std::string::npos);
}

TEST(LuaRuntime, UserTracebackReplacesTheReportAndFallsBackWhenItFails) {
	KIVOTestContext context;
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Get();
	{
		KIVOScopedLuaState state = runtime->ScopedState();
		luaL_dostring(state, "return function(message) print('custom: ' .. message) end");
		runtime->GetTracebackRef().Capture(state, -1);
	}
	std::string output = context.RunCaptured("error('first')");
	EXPECT_EQ(output, "custom: test:1: first\n");

	{
		KIVOScopedLuaState state = runtime->ScopedState();
		luaL_dostring(state, "return function(message) error('broken handler') end");
		runtime->GetTracebackRef().Capture(state, -1);
	}
	output = context.RunCaptured("error('second')");
	// When the handler itself fails, the original error is reported, not lost behind the handler's
	// own.
	EXPECT_EQ(output.rfind("error in user supplied traceback func\nfalling back on default error handler:\ntest:1: second\nstack traceback:\n", 0), 0u)
		<< output;

	{
		// the user's function gets the error value itself, not its text
		KIVOScopedLuaState state = runtime->ScopedState();
		luaL_dostring(state, "return function(message) print(type(message), message) end");
		runtime->GetTracebackRef().Capture(state, -1);
	}
	// Level 0 adds no position, so the error value stays the number 7, and type would show if the
	// handler got text instead.
	output = context.RunCaptured("error(7, 0)");
	EXPECT_EQ(output, "number\t7\n");

	{
		KIVOScopedLuaState state = runtime->ScopedState();
		luaL_dostring(state, "return function(message) error('broken handler') end");
		runtime->GetTracebackRef().Capture(state, -1);
	}
	// traceback goes through the same user function as a real error, so the broken handler shows
	// here too.
	output = context.RunCaptured("KIVOLuaRuntime.traceback('by hand')");
	EXPECT_EQ(output.find("error in user supplied traceback func"), 0u);
}

TEST(LuaRuntime, ScriptFunctionsOfItsClassTable) {
	KIVOTestContext context;
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Get();
	context.Run("KIVOLuaRuntime.reportGC(true)");
	EXPECT_TRUE(runtime->IsReportingCollections());
	// A missing argument counts as false.
	context.Run("KIVOLuaRuntime.reportGC()");
	EXPECT_FALSE(runtime->IsReportingCollections());
	const std::string output = context.RunCaptured(
		"print(KIVOLuaRuntime.getClassName(), KIVOLuaRuntime.pin)\n"
		"KIVOLuaRuntime.traceback('plain')\n");
	EXPECT_EQ(output.rfind("KIVOLuaRuntime\tnil\nplain\nstack traceback:\n\t[C] in function 'traceback'\n", 0), 0u) << output;
}

TEST(LuaRuntime, CollectUntilStableRunsAtLeastOnce) {
	KIVOTestContext context;
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Get();
	context.Run("garbage = {} for i = 1, 1000 do garbage[i] = { i } end garbage = nil");
	const uint32_t before = runtime->LuaHeapBytes();
	runtime->CollectUntilStable();
	const uint32_t after = runtime->LuaHeapBytes();
	EXPECT_LT(after, before);
	// The heap is already settled, so another run must leave the byte count alone.
	runtime->CollectUntilStable();
	EXPECT_EQ(runtime->LuaHeapBytes(), after);
}

// A new state's first protected collection makes nothing: a collection run
// until the heap stays the same would take what it made for a change and go
// round once more, over every object the start made.
TEST(LuaRuntime, AStatesFirstCollectionLeavesASettledHeapAsItWas) {
	KIVOTestContext context;
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Get();
	lua_State* L = context.State();
	uint32_t settled = 0;
	// settled starts at 0, so at least one round runs. The loop ends when a collection leaves the
	// size unchanged, and the ASSERT fails if 20 rounds were not enough.
	for (int round = 0; round < 20 && settled != runtime->LuaHeapBytes(); ++round) {
		settled = runtime->LuaHeapBytes();
		// A bare lua_gc leaves the state's first ProtectedCollect for the check below.
		lua_gc(L, LUA_GCCOLLECT, 0);
	}
	ASSERT_EQ(runtime->LuaHeapBytes(), settled);
	EXPECT_EQ(context.State().ProtectedCollect(LUA_GCCOLLECT, 0), 0);
	EXPECT_EQ(runtime->LuaHeapBytes(), settled);
}

TEST(LuaRuntime, UnprotectedErrorEndsTheProcessThroughThePanicHandler) {
	// The block runs in a child process, which is what the exit ends. lua_error outside a
	// protected call reaches the panic handler, and the backslashes keep the parentheses literal
	// in the expected pattern.
	EXPECT_EXIT(
		{
			KIVOTestContext context;
			lua_State* L = context.State();
			lua_pushstring(L, "outside");
			lua_error(L);
		},
		::testing::ExitedWithCode(EXIT_FAILURE), "PANIC: unprotected error in call to Lua API \\(outside\\)");
}

TEST(LuaRuntime, DumpFollowsEachTableOnceAndNoDeeperThanItsLimit) {
	KIVOTestContext context;
	std::string output = context.RunCaptured("local t = { 'a' } t.self = t KIVOLuaRuntime.dump('t', t)");
	EXPECT_EQ(MaskAddresses(output),
		"0x? <table> t\n"
		"0x? <string> t.1 = \"a\"\n"
		"0x? <table> t.self (see above)\n");

	// false as third argument leaves the table's contents out, an explicit nil is dumped, and an
	// absent value prints nothing.
	output = context.RunCaptured("KIVOLuaRuntime.dump('x', { 1, 2 }, false) KIVOLuaRuntime.dump('n', nil) KIVOLuaRuntime.dump('none') KIVOLuaRuntime.dump(1)");
	EXPECT_EQ(MaskAddresses(output).rfind("0x? <table> x\n0x? <nil> n\n" + std::string(64, '-') +
											"\ntest:1: Param type mismatch at position 1: expected a 'string' but got a 'number'\n",
				  0),
		0u)
		<< output;

	// nesting deeper than the native stack should follow
	output = context.RunCaptured(
		"local t = {} local c = t for i = 1, 100000 do c.n = {} c = c.n end\n"
		"KIVOLuaRuntime.dump('d', t)\n");
	// One line for the root and one for each level down to the limit, out of 100000 levels.
	EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), KIVOLuaRuntime::kMaxDumpDepth + 1);
	EXPECT_NE(output.find("<table> d.n.n.n"), std::string::npos);
}

TEST(LuaRuntime, DumpStackPrintsEverySlotFromTheBottom) {
	KIVOTestContext context;
	const std::string output = context.RunCaptured(
		"local function inner(a) KIVOLuaRuntime.dumpStack(false) end\n"
		"local outer = 'first'\n"
		"inner(7)\n");
	// The bottom slots are the main chunk's locals in the order they were declared: inner, then
	// outer.
	EXPECT_EQ(MaskAddresses(output).rfind("stack [ 0 ] 0x? <Lua function> \nstack [ 1 ] 0x? <string>  = \"first\"\n", 0), 0u)
		<< output;
	EXPECT_NE(output.find("<number>  = 7.000000\n"), std::string::npos) << output;
	// This false is the argument of the dumpStack call itself.
	EXPECT_NE(output.find("<bool>  = false\n"), std::string::npos) << output;
}
