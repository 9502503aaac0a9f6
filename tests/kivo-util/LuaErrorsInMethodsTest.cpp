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
	const std::string fontFile = testing::TempDir() + "LuaErrorsInMethods.fnt";
	std::ofstream(fontFile) << "info size=16\ncommon lineHeight=18 base=14 pages=2\n"
							   "page id=0 file=\"LuaErrorsInMethodsPage.png\"\npage id=1 file=\"LuaErrorsInMethodsPage.png\"\n"
							   "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=1\n"
							   "kerning first=65 second=65 amount=-1\n";
	const std::string pageFile = "'" + testing::TempDir() + "LuaErrorsInMethodsPage.png'";
	const struct {
		std::string setup;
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
		// a font's cache and page textures, made as the font reads
		{"font = KIVOFont.new() page = KIVOImage.new() page:init(8, 16) page:writePNG(" + pageFile + ")",
			"font:loadFromBMFont('" + fontFile + "')"},
		{"", "font:loadFromBMFont('" + fontFile + "', { KIVOTexture.new() })"},
		{"", "KIVOFont.new():setImage(page)"},
		// colour styles made while a box's text is styled
		{"vector = KIVOFont.new() vector:load('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf') "
		 "vector:setReader(KIVOFreeTypeFontReader.new()) vector:setCache(KIVOGlyphCache.new()) "
		 "box = KIVOTextBox.new() style = KIVOTextStyle.new() style:setFont(vector) style:setSize(12) box:setStyle(style)",
			"box:setString('<c:f00>a<c:0f0>b<c:00f>c</>d</>e</>f') box:getStringBounds(0, 6)"},
		// input devices and sensors, as the host defines them
		{"", "defineInput()"},
		// the built-in shaders, made at their first use
		{"", "for id = 0, KIVOShaderMgr.MESH_SHADER do KIVOShaderMgr.getShader(id) end"},
	};
	{
		// the host's calls, run where a Lua error is caught
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		lua_pushcfunction(state, [](lua_State*) {
			AKUSimReserveInputDevices(1);
			AKUSimDefineInputDevice(0, "device");
			AKUSimReserveDeviceSensors(0, 3);
			AKUSimDefineTouchSensor(0, 0, "touch");
			AKUSimDefineKeyboardSensor(0, 1, "keyboard");
			AKUSimDefineButtonSensor(0, 2, "button");
			return 0;
		});
		lua_setglobal(state, "defineInput");
	}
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

// A box whose styling a Lua error cut short styles its text again at the
// next layout: it lays out all of it, in every colour.
TEST(LuaErrorsInMethods, ATextBoxWhoseStylingFailedStylesItAgain) {
	KIVOTestContext context;
	AKUSimSetupContext();
	ASSERT_EQ(context.Run("font = KIVOFont.new() font:load('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf') "
						  "font:setReader(KIVOFreeTypeFontReader.new()) font:setCache(KIVOGlyphCache.new()) "
						  "style = KIVOTextStyle.new() style:setFont(font) style:setSize(12) "
						  "text = 'a<c:f00>b<c:0f0>c<c:00f>d</>e</>f</>g' "
						  "local whole = KIVOTextBox.new() whole:setRect(0, 0, 400, 100) whole:setStyle(style) "
						  "whole:setString(text) expected = { whole:getStringBounds(0, #text) } "
						  "box = KIVOTextBox.new() box:setRect(0, 0, 400, 100) box:setStyle(style) box:setString(text)"),
		0);
	int failures = 0;
	CapturedOutput([&] { failures = RefuseEachAllocation("bounds = { box:getStringBounds(0, #text) }"); });
	EXPECT_GT(failures, 0);
	EXPECT_EQ(context.RunCaptured("print(#expected, #bounds) "
								  "for i = 1, #expected do if bounds[i] ~= expected[i] then print(i, bounds[i], expected[i]) end end"),
		"4\t4\n");
}
