// A Lua error raised inside an engine method (memory running out, or a
// script's __gc that an allocation runs) unwinds the method's frame with
// longjmp, past any destructor: what the method made or held must not leak.
// The leak check of the test build finds what would.
#include "kivo-core/KIVOTestContext.h"
#include "kivo-sim/sim/AKUSim.h"
#include "kivo-util/AKUUtil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

TEST(LuaErrorsInMethods, LeaveNothingTheMethodMadeOrHeld) {
	KIVOTestContext context;
	AKUSimSetupContext();
	AKUUtilSetupContext();
	const std::string bytes = "('x'):rep(64)";
	const std::string longPath = "'a/path/long/enough/to/live/on/the/heap.txt'";
	const std::string pexFile = testing::TempDir() + "LuaErrorsInMethods.pex";
	std::ofstream(pexFile) << "<particleEmitterConfig><maxParticles value=\"8\"/></particleEmitterConfig>";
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
		// a texture made from the value, a partition made for the layer, a
		// format made for the manager: each bound before it is held
		{"deck = KIVOGfxQuad2D.new()", "deck:setTexture(image)"},
		{"prop = KIVOProp.new()", "prop:setTexture(image)"},
		{"layer = KIVOLayer.new()", "layer:insertProp(prop)"},
		{"", "KIVOVertexFormatMgr.getFormat(KIVOVertexFormatMgr.XYZWUVC)"},
		{"", "KIVOParticlePexPlugin.load('" + pexFile + "')"},
		// an action attached under one that pins it
		{"parent = KIVOAction.new() child = KIVOAction.new()", "child:attach(parent)"},
		{"", "parent:addChild(KIVOAction.new())"},
		{"", "KIVOAction.new():start()"},
		// the eased values read and linked
		{"transform = KIVOTransform.new()", "transform:moveLoc(1, 2, 3, 1)"},
		{"", "transform:seek(1, 2, 3, 4, 5, 6, 7, 8, 9, 1)"},
		{"color = KIVOColor.new()", "color:seekColor(0.5, 0.5, 0.5, 0.5, 1)"},
		// a serializer whose serialize failed is still whole
		{"again = KIVOSerializer.new()", "again:serialize({ { 1 }, { { 2 } }, grid, KIVODataBuffer.new() })"},
		{"", "again:exportToString()"},
		// the text of an object, with the name asked of its class first
		{"", "tostring(prop)"},
	};
	for (const auto& c : cases) {
		ASSERT_EQ(context.Run(c.setup), 0) << c.setup;
		// the setup's strings go, so the results are strings Lua must make
		CollectGarbage();
		int failures = 0;
		CapturedOutput([&] { failures = RefuseEachAllocation(c.call); });
		EXPECT_GT(failures, 0) << c.call;
		// what the failed runs left unreachable is let go
		CollectGarbage();
	}
}

// A serializer whose serialize or export failed keeps all it was given: the
// export that succeeds after is the one a serializer that never failed makes.
TEST(LuaErrorsInMethods, ASerializerThatFailedWritesAllItWasGiven) {
	KIVOTestContext context;
	AKUSimSetupContext();
	AKUUtilSetupContext();
	const std::string file = testing::TempDir() + "LuaErrorsInMethodsSaved.lua";
	const int parts = 1004;
	ASSERT_EQ(context.Run("grid = KIVOGrid.new() grid:initRectGrid(2, 2) "
						  "parts = { KIVODataBuffer.new(), grid, { 1, 2, { x = 1 } }, { { { 3 } } } } "
						  // many: the reference table grows as some of them are
						  // recorded, and growing can fail
						  "for i = 1, 1000 do parts[#parts + 1] = { i } end "
						  // the stack slots the exports push on are left holding
						  // numbers: a table recorded with no value would read one
						  "filler = {} for i = 1, 1000 do filler[i] = 0.5 end "
						  "local whole = KIVOSerializer.new() "
						  "for _, part in ipairs(parts) do whole:serialize(part) end "
						  "expected = whole:exportToString() "
						  "toText = KIVOSerializer.new() toFile = KIVOSerializer.new()"),
		0);
	CapturedOutput([&] {
		for (const char* serializer : {"toText", "toFile"}) {
			int failures = 0;
			for (int i = 1; i <= parts; ++i) {
				failures += RefuseEachAllocation(std::string(serializer) + ":serialize(parts[" + std::to_string(i) + "])");
			}
			EXPECT_GT(failures, 0);
		}
		EXPECT_GT(RefuseEachAllocation("select('#', unpack(filler)) text = toText:exportToString()"), 0);
		EXPECT_GT(RefuseEachAllocation("select('#', unpack(filler)) toFile:exportToFile('" + file + "')"), 0);
	});
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	lua_getglobal(state, "expected");
	const std::string expected = lua_tostring(state, -1);
	lua_getglobal(state, "text");
	EXPECT_EQ(expected, lua_isstring(state, -1) ? lua_tostring(state, -1) : "(none)");
	std::ifstream saved(file);
	EXPECT_EQ(expected, std::string(std::istreambuf_iterator<char>(saved), {}));
}
