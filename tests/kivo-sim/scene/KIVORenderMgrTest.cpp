/*
 * Scripts the render manager from Lua and checks which renderables are drawn, which frame buffers
 * run and which GL calls result. A test stores tables or settings through Run, renders with
 * AKUSimRender and then reads a record: mRendered for renderables, the Lua global log for frame
 * buffers, or a QGLCallRecorder for GL calls. The two text records grow from frame to frame, so
 * the table-driven tests empty them before each render.
 */
#include "kivo-sim/scene/RenderFixtures.h"

#include "kivo-sim/gfx/KIVOFrameBuffer.h"
#include "kivo-sim/gfx/KIVOImage.h"
#include "kivo-sim/scene/KIVORenderMgr.h"
#include "qx-gfx/QGLCallRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// A to D are renderables and FA to FE are frame buffers; name:sub(2) drops the F, so FA logs A.
// The separate logs keep the two kinds apart although they share letters.
class KIVORenderMgrTest : public RenderTest {
protected:
	void SetUp() override {
		RenderTest::SetUp();
		for (const char* name : {"A", "B", "C", "D"}) AddRenderable(name)->mLog = &mRendered;
		// frame buffers log themselves through their render callbacks
		ASSERT_EQ(Run("log = ''\n"
					  "screen = KIVOGfxDevice.getFrameBuffer()\n"
					  "screen:onRender(function() log = log .. 'S' end)\n"
					  "for _, name in ipairs{'FA', 'FB', 'FC', 'FD', 'FE'} do\n"
					  "  local fb = KIVOFrameBuffer.new()\n"
					  "  fb:onRender(function() log = log .. name:sub(2) end)\n"
					  "  _G[name] = fb\n"
					  "end\n"
					  "image = KIVOImage.new()\n"),
			0);
	}

	// Letters of the drawn renderables in drawing order. The renderables hold a pointer to this
	// string.
	std::string mRendered;
};

} // namespace

// A table's entries are drawn in order, and a nested table is finished before the entry after it.
TEST_F(KIVORenderMgrTest, RenderTablesDrawDepthFirstUpToTheirFirstHole) {
	struct Case {
		std::string table;
		std::string rendered;
	};
	// A nil or a number ends the table it stands in, while an object that cannot be drawn, such as
	// image, is only passed over. In the depth cases {A} is the innermost table: after 63 wraps it
	// is still reached and A comes first, after 64 it is skipped, yet the 64 B entries around it
	// are still drawn.
	const Case cases[] = {
		{"{A, {B, C}, D}", "ABCD"},
		{"{A, nil, B}", "A"},
		{"{A, 5, B}", "A"},
		{"{A, image, B}", "AB"},
		{"{{}, A}", "A"},
		{"5", ""},
		{"'A'", ""},
		// tables holding themselves end: a table on the walk's path is skipped where it recurs
		{"(function() local t = {A} t[2] = t t[3] = B return t end)()", "AB"},
		{"(function() local u = {B} local t = {A, u, C} u[2] = t u[3] = D return t end)()", "ABDC"},
		// nesting is walked 63 tables deep below the render table, no deeper
		{"(function() local t = {A} for i = 1, 63 do t = {t, B} end return t end)()", "A" + std::string(63, 'B')},
		{"(function() local t = {A} for i = 1, 64 do t = {t, B} end return t end)()", std::string(64, 'B')},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.table);
		ASSERT_EQ(Run("screen:setRenderTable(" + c.table + ")"), 0);
		mRendered.clear();
		AKUSimRender();
		EXPECT_EQ(mRendered, c.rendered);
	}
	// whatever was stored is handed back
	ASSERT_EQ(Run("screen:setRenderTable('A')"), 0);
	// A string draws nothing but is still stored, so the getter must return it unchanged.
	EXPECT_EQ(Print("screen:getRenderTable()"), "A\n");
	ASSERT_EQ(Run("screen:setRenderTable()"), 0);
	EXPECT_EQ(Print("screen:getRenderTable()"), "nil\n");
}

// The screen is rendered last whatever the table holds. Listing it as well renders it twice, as in
// ASBS, and a bare frame buffer in place of a table leaves the screen alone.
TEST_F(KIVORenderMgrTest, BufferTablesRenderTheirFrameBuffersThenTheScreen) {
	struct Case {
		std::string table;
		std::string rendered;
	};
	const Case cases[] = {
		{"nil", "S"},
		{"{FA, {FB, FC}, FD, nil, FE}", "ABCDS"},
		{"{{}, FA}", "AS"},
		{"{FA, A, FB}", "ABS"},
		{"{FA, 5, FB}", "AS"},
		{"{FA, screen, FB}", "ASBS"},
		{"FA", "S"},
		{"(function() local t = {FA} t[2] = {t, FB} return t end)()", "ABS"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.table);
		// The log is emptied in the same script, so it holds the letters of this case's single
		// frame.
		ASSERT_EQ(Run("KIVORenderMgr.setBufferTable(" + c.table + ") log = ''"), 0);
		mRendered.clear();
		AKUSimRender();
		EXPECT_EQ(Print("log"), c.rendered + "\n");
		// frame buffers render frame buffers only
		EXPECT_EQ(mRendered, "");
	}
	ASSERT_EQ(Run("KIVORenderMgr.setBufferTable(FA)"), 0);
	EXPECT_EQ(Print("KIVORenderMgr.getBufferTable() == FA"), "true\n");
	ASSERT_EQ(Run("KIVORenderMgr.setBufferTable()"), 0);
	EXPECT_EQ(Print("KIVORenderMgr.getBufferTable()"), "nil\n");
}

// FA's callback swaps in {FC} and collects garbage while {FA, FB} is being walked, and no script
// variable holds that old table. FB must still render in the first frame, giving ABS; the second
// frame uses the new table and adds CS.
TEST_F(KIVORenderMgrTest, ACallbackReplacingTheBufferTableLeavesTheWalkInProgress) {
	ASSERT_EQ(Run("FA:onRender(function() log = log .. 'A' KIVORenderMgr.setBufferTable({FC}) collectgarbage() end)\n"
				  "KIVORenderMgr.setBufferTable({FA, FB})"),
		0);
	AKUSimRender();
	AKUSimRender();
	EXPECT_EQ(Print("log"), "ABSCS\n");
}

TEST_F(KIVORenderMgrTest, FramesAndDrawCallsAreCounted) {
	EXPECT_EQ(Print("KIVORenderMgr.getPerformanceDrawCount(), screen:getPerformanceDrawCount()"), "0\t0\n");
	// Of the two renderables, A alone issues a draw call; B is left as it was and adds nothing to
	// the counts.
	GlobalObject<TestRenderable>("A")->mDraws = true;
	ASSERT_EQ(Run("FA:setRenderTable({A, B})  screen:setRenderTable({A})  KIVORenderMgr.setBufferTable({FA})"), 0);
	for (int frame = 0; frame < 3; ++frame) AKUSimRender();
	// Draw counts cover one frame: FA and the screen each draw A once, so the total is 2, not 6,
	// after three frames.
	EXPECT_EQ(Print("KIVORenderMgr.getPerformanceDrawCount(), FA:getPerformanceDrawCount(), screen:getPerformanceDrawCount()"), "2\t1\t1\n");
	// The frame counters, unlike the draw counts, add up over all three frames.
	EXPECT_EQ(KIVORenderMgr::Get()->GetRenderCounter(), 3u);
	EXPECT_EQ(Print("KIVOSim.getElapsedFrames()"), "3\n");
}

TEST_F(KIVORenderMgrTest, AGrabTakesTheNextFrameOnceWithItsCallback) {
	ASSERT_EQ(Run("grabs = 0\n"
				  "screen:setClearColor(0, 0, 1, 1)\n"
				  "screen:grabNextFrame(image, function() grabs = grabs + 1 end)"),
		0);
	AKUSimRender();
	EXPECT_EQ(Print("grabs, image:getSize()"), "1\t64\t32\n");
	// Pixels are packed with alpha in the high byte, then blue, green and red, so opaque blue
	// reads 0xFFFF0000.
	EXPECT_EQ(GlobalObject<KIVOImage>("image")->GetColor32(0, 0), 0xFFFF0000u);

	// Created after the first frame, so the reads made by that grab are not counted.
	QGLCallRecorder recorder;
	ASSERT_EQ(Run("screen:setClearColor(1, 0, 0, 1)"), 0);
	AKUSimRender();
	EXPECT_EQ(recorder.Count("qglReadPixels"), 0u);
	EXPECT_EQ(Print("grabs"), "1\n");
	// The screen is now cleared to red, but the image keeps its blue because the grab request was
	// used up.
	EXPECT_EQ(GlobalObject<KIVOImage>("image")->GetColor32(0, 0), 0xFFFF0000u);

	// on a frame buffer that never had an image nothing is grabbed or called back
	ASSERT_EQ(Run("FA:grabNextFrame(nil, function() grabs = grabs + 1 end)  KIVORenderMgr.setBufferTable({FA})"), 0);
	AKUSimRender();
	AKUSimRender();
	EXPECT_EQ(recorder.Count("qglReadPixels"), 0u);
	EXPECT_EQ(Print("grabs"), "1\n");
}

TEST_F(KIVORenderMgrTest, ClearColoursAndDepth) {
	struct Case {
		std::string call;
		// Packed as alpha, blue, green, red from the high byte down. An alpha of 0.5 gives 127.5
		// of 255, which is expected as 0x7F.
		uint32_t pixel;
	};
	const Case cases[] = {
		{"", 0x00000000},
		{"setClearColor(0, 0, 0)", 0xFF000000},    // alpha defaults to 1
		{"setClearColor(2, 0, 0, 1)", 0xFF0000FF}, // out of range saturates in red alone
		{"setClearColor(0, 1, 0, 0.5)", 0x7F00FF00},
	};
	// a new frame buffer clears colour alone, to transparent black
	ASSERT_EQ(Run("fb = KIVOFrameBuffer.new()"), 0);
	EXPECT_EQ(GlobalObject<KIVOFrameBuffer>("fb")->GetClearFlags(), static_cast<uint32_t>(QGL_CLEAR_COLOR_BUFFER_BIT));
	EXPECT_EQ(GlobalObject<KIVOFrameBuffer>("fb")->GetClearColor(), 0u);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.call);
		// the screen takes the look of a fresh frame buffer first
		ASSERT_EQ(Run("screen:setClearColor(0, 0, 0, 0)" + (c.call.empty() ? std::string() : " screen:" + c.call)), 0);
		AKUSimRender();
		EXPECT_EQ(ReadPixel(3, 3), c.pixel);
	}

	ASSERT_EQ(Run("color = KIVOColor.new() color:setColor(0, 0, 1, 1) screen:setClearColor(color)"), 0);
	// The step lets the colour object update before the frame reads it.
	mContext->Step(0.1);
	AKUSimRender();
	EXPECT_EQ(ReadPixel(3, 3), 0xFFFF0000u);

	// without arguments colour clearing stops: nothing is cleared at all
	QGLCallRecorder recorder;
	ASSERT_EQ(Run("screen:setClearColor()"), 0);
	AKUSimRender();
	EXPECT_EQ(recorder.Count("qglClear"), 0u);

	// a depth clear switches the depth mask on before it clears
	KIVOGfxDevice::Get()->ApplyDepthMask(false);
	ASSERT_EQ(Run("screen:setClearDepth(true)"), 0);
	// Drops the calls recorded so far, including any from switching the mask off, so the order
	// below comes from this frame alone.
	recorder.Clear();
	AKUSimRender();
	std::vector<std::string> order;
	for (const QGLCall& call : recorder.Calls()) {
		// Each entry joins the function name to its first argument, which shows both the order and
		// the values. Colour clearing is still off, so the clear must carry the depth flag alone.
		if (call.mFunction == "qglDepthMask" || call.mFunction == "qglClear") order.push_back(call.mFunction + std::to_string(static_cast<int>(call.mArgs.at(0))));
	}
	EXPECT_THAT(order, ElementsAre("qglDepthMask1", "qglClear2"));
}
