// A Lua error raised inside an engine method (memory running out, or a
// script's __gc that an allocation runs) unwinds the method's frame with
// longjmp, past any destructor: what the method made or held must not leak.
// The leak check of the test build finds what would.
#include "kivo-core/KIVOTestContext.h"
#include "kivo-sim/sim/AKUSim.h"
#include "kivo-util/AKUUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The context's allocator, wrapped so that one growing allocation counted
// from the arming fails, as when memory runs out.
struct RefusingAllocator {
	lua_Alloc inner;
	void* innerData;
	long untilRefusal = -1;
};

void* RefuseOne(void* data, void* block, size_t oldSize, size_t newSize) {
	auto* allocator = static_cast<RefusingAllocator*>(data);
	if (newSize > oldSize && allocator->untilRefusal >= 0 && allocator->untilRefusal-- == 0) return nullptr;
	return allocator->inner(allocator->innerData, block, oldSize, newSize);
}

// Runs the chunk with its first allocation refused, then its second, and so
// on until a run succeeds; the count of runs that failed.
int RefuseEachAllocation(lua_State* L, const std::string& chunk) {
	if (luaL_loadstring(L, chunk.c_str()) != 0) {
		ADD_FAILURE() << lua_tostring(L, -1);
		lua_pop(L, 1);
		return 0;
	}
	RefusingAllocator allocator;
	allocator.inner = lua_getallocf(L, &allocator.innerData);
	lua_setallocf(L, RefuseOne, &allocator);
	int failures = 0;
	for (long refused = 0; refused < 100000; ++refused) {
		lua_pushvalue(L, -1);
		allocator.untilRefusal = refused;
		const int status = lua_pcall(L, 0, 0, 0);
		allocator.untilRefusal = -1;
		if (status == 0) break;
		lua_pop(L, 1);
		++failures;
	}
	lua_setallocf(L, allocator.inner, allocator.innerData);
	lua_pop(L, 1);
	return failures;
}

} // namespace

TEST(LuaErrorsInMethods, LeaveNothingTheMethodMadeOrHeld) {
	KIVOTestContext context;
	AKUSimSetupContext();
	AKUUtilSetupContext();
	const std::string bytes = "('x'):rep(64)";
	const std::string longPath = "'a/path/long/enough/to/live/on/the/heap.txt'";
	const struct {
		const char* setup;
		std::string call;
	} cases[] = {
		{"", "KIVOImage.new()"},
		{"image = KIVOImage.new() image:init(8, 8)", "image:copy()"},
		{"", "image:resize(4, 4)"},
		{"", "image:resizeCanvas(16, 16)"},
		{"", "image:padToPow2()"},
		{"", "image:convertColors(2)"},
		{"worker = KIVOTaskThread.new() buffer = KIVODataBuffer.new()", "buffer:loadAsync('missing.bin', worker)"},
		{"", "KIVOActionMgr.getRoot()"},
		{"finder = KIVOPathFinder.new() grid = KIVOGrid.new() grid:initRectGrid(4, 4)", "finder:setGraph(grid)"},
		{"list = KIVOTransformList.new()", "list:reserve(3, true)"},
		{"", "KIVOFileSystem.getWorkingDirectory()"},
		{"", "KIVOFileSystem.getAbsoluteFilePath(" + longPath + ")"},
		{"", "KIVOFileSystem.getAbsoluteDirectoryPath(" + longPath + ")"},
		{"", "KIVOFileSystem.listFiles()"},
		{"stream = KIVOMemStream.new() stream:open() stream:write(('x'):rep(64))", "stream:getString()"},
		{"buffer:setString(('x'):rep(64))", "buffer:getString()"},
		{"", "KIVODataBuffer.base64Encode(" + bytes + ")"},
		{"", "KIVODataBuffer.toCppHeader(" + bytes + ", 'name')"},
		{"", "KIVOEnvironment.generateGUID()"},
		{"dumped = { a = { b = { 1, 2 } }, [10] = 'x' }", "KIVOLuaRuntime.dump('a name long enough for the heap', dumped)"},
		{"saved = { KIVODataBuffer.new(), grid, { 1, 2, { x = 1 } } }", "KIVOSerializer.serializeToString(saved)"},
		{"serializer = KIVOSerializer.new() serializer:serialize(saved)", "serializer:exportToString()"},
		{"", "KIVOXmlParser.parseString('<a b=\"1\"><c>text</c><c/></a>')"},
		{"", "KIVOXmlParser.parseString('<a><b></a>')"},
		{"", "KIVOJsonParser.encode({ a = " + bytes + " })"},
	};
	lua_State* L = context.State();
	for (const auto& c : cases) {
		ASSERT_EQ(context.Run(c.setup), 0) << c.setup;
		// the setup's strings go, so the results are strings Lua must make
		CollectGarbage();
		int failures = 0;
		CapturedOutput([&] { failures = RefuseEachAllocation(L, c.call); });
		EXPECT_GT(failures, 0) << c.call;
		// what the failed runs left unreachable is let go
		CollectGarbage();
	}
}
