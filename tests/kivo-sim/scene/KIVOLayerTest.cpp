#include "kivo-sim/scene/RenderFixtures.h"
#include "kivo-sim/scene/SceneTestFixtures.h"

#include "kivo-core/KIVOTestContext.h"
#include "kivo-sim/nodes/KIVONodeMgr.h"
#include "kivo-sim/scene/KIVOLayer.h"
#include "kivo-sim/scene/KIVOPartition.h"
#include "kivo-sim/scene/KIVOPartitionResultMgr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const uint32_t kBlack = 0xFF000000;
const uint32_t kRed = 0xFF0000FF;
const uint32_t kGreen = 0xFF00FF00;
const uint32_t kWhite = 0xFFFFFFFF;

// Layers drawn into the 64 x 32 headless screen. The screen clears black;
// props draw nothing of their own (there is no deck) but their world-bounds
// outlines, white, one pixel wide. The layer "layer" looks at the whole
// screen, one world unit a pixel, y up, the origin at the centre; box(...)
// files a prop of those bounds in it.
class KIVOLayerDrawTest : public RenderTest {
protected:
	void SetUp() override {
		RenderTest::SetUp();
		ASSERT_EQ(Run("screen = KIVOGfxDevice.getFrameBuffer()\n"
					  "screen:setClearColor(0, 0, 0, 1)\n"
					  "KIVODebugLines.showStyle(KIVODebugLines.PROP_WORLD_BOUNDS, true)\n"
					  "KIVODebugLines.setStyle(KIVODebugLines.PROP_WORLD_BOUNDS, 1, 1, 1, 1, 1)\n"
					  "function newViewport(xMin, yMin, xMax, yMax)\n"
					  "  local viewport = KIVOViewport.new()\n"
					  "  viewport:setSize(xMin, yMin, xMax, yMax)\n"
					  "  viewport:setScale(xMax - xMin, yMax - yMin)\n"
					  "  return viewport\n"
					  "end\n"
					  "function newLayer(...)\n"
					  "  local layer = KIVOLayer.new()\n"
					  "  layer:setViewport(newViewport(...))\n"
					  "  return layer\n"
					  "end\n"
					  "layer = newLayer(0, 0, 64, 32)\n"
					  "function box(into, ...)\n"
					  "  local prop = KIVOProp.new()\n"
					  "  prop:setBounds(...)\n"
					  "  into:insertProp(prop)\n"
					  "  return prop\n"
					  "end\n"
					  "screen:setRenderTable({layer})\n"
					  "function r(...)\n"
					  "  local out = {}\n"
					  "  for i = 1, select('#', ...) do out[i] = string.format('%g', math.floor(select(i, ...) * 1000 + 0.5) / 1000) end\n"
					  "  return table.concat(out, ' ')\n"
					  "end\n"),
			0);
	}

	void RenderFrame() {
		KIVONodeMgr::Get()->Update();
		AKUSimRender();
	}

	// The pixel at window position (x, y), y down from the top.
	uint32_t Pixel(int x, int y) { return ReadPixel(x, kHeight - 1 - y); }

	// How many pixels of the window rect, both corners included, have the colour.
	int Count(int x0, int y0, int x1, int y1, uint32_t color) {
		int count = 0;
		for (int y = y0; y <= y1; ++y) {
			for (int x = x0; x <= x1; ++x) count += (Pixel(x, y) == color) ? 1 : 0;
		}
		return count;
	}
	int Lit(int x0, int y0, int x1, int y1) { return Count(x0, y0, x1, y1, kWhite); }
	std::string Picture() {
		std::string picture;
		for (int y = 0; y < kHeight; ++y) {
			for (int x = 0; x < kWidth; ++x) picture += Pixel(x, y) == kWhite ? '#' : Pixel(x, y) == kBlack ? '.' : 'o';
			picture += '\n';
		}
		return picture;
	}
	bool Dark() { return Count(0, 0, kWidth - 1, kHeight - 1, kBlack) == kWidth * kHeight; }
};

} // namespace

TEST_F(KIVOLayerDrawTest, PropsDrawTheirOutlinesThroughTheLayersViewport) {
	// the box (-10.5, -5.5)-(10.5, 5.5) has its edges on the pixel centres of
	// window columns 21 and 42 and rows 10 and 21
	ASSERT_EQ(Run("prop = box(layer, -10.5, -5.5, 0, 10.5, 5.5, 0)"), 0);
	RenderFrame();
	EXPECT_GE(Lit(21, 12, 21, 19), 7) << "left edge";
	EXPECT_GE(Lit(42, 12, 42, 19), 7) << "right edge";
	EXPECT_GE(Lit(24, 10, 39, 10), 15) << "top edge";
	EXPECT_EQ(Lit(23, 12, 40, 19), 0) << "inside";
	EXPECT_EQ(Lit(0, 0, 19, 31) + Lit(44, 0, 63, 31), 0) << "outside";

	// the layer's colour does not tint the overlays; hidden props draw none
	ASSERT_EQ(Run("layer:setColor(1, 0, 0, 1) prop:setVisible(false)"), 0);
	RenderFrame();
	EXPECT_GE(Lit(21, 12, 21, 19), 7) << "an overlay is not a draw";
	ASSERT_EQ(Run("layer:showDebugLines(false)"), 0);
	RenderFrame();
	EXPECT_TRUE(Dark());
}

TEST_F(KIVOLayerDrawTest, PartitionCellOutlinesShowWhereLevelsFileProps) {
	// cells of 16: the prop's centre (4, 4) lies in the cell (0, 0)-(16, 16),
	// window x 32 to 48 and y 16 to 0; padded by half a cell, x 24 to 56
	ASSERT_EQ(Run("KIVODebugLines.showStyle(KIVODebugLines.PROP_WORLD_BOUNDS, false)\n"
				  "KIVODebugLines.showStyle(KIVODebugLines.PARTITION_CELLS, true)\n"
				  "KIVODebugLines.setStyle(KIVODebugLines.PARTITION_CELLS, 1, 1, 1, 1, 1)\n"
				  "box(layer, 3, 3, 0, 5, 5, 0)\n"
				  "layer:getPartition():reserveLevels(1) layer:getPartition():setLevel(1, 16, 8, 8)\n"),
		0);
	RenderFrame();
	EXPECT_GE(Lit(31, 3, 32, 13), 10) << Picture();
	EXPECT_GE(Lit(47, 3, 48, 13), 10);
	EXPECT_EQ(Lit(34, 3, 46, 13) + Lit(0, 0, 29, 31), 0);

	ASSERT_EQ(Run("KIVODebugLines.showStyle(KIVODebugLines.PARTITION_CELLS, false)\n"
				  "KIVODebugLines.showStyle(KIVODebugLines.PARTITION_PADDED_CELLS, true)\n"
				  "KIVODebugLines.setStyle(KIVODebugLines.PARTITION_PADDED_CELLS, 1, 1, 1, 1, 1)\n"),
		0);
	RenderFrame();
	EXPECT_GE(Lit(23, 3, 24, 13), 10) << Picture();
	EXPECT_EQ(Lit(26, 3, 54, 13), 0);

	// a prop no level holds has no cell to outline
	ASSERT_EQ(Run("layer:getPartition():reserveLevels(0)"), 0);
	RenderFrame();
	EXPECT_TRUE(Dark());
}

TEST_F(KIVOLayerDrawTest, LayersClearOnlyTheirViewportMovedByTheirTransform) {
	ASSERT_EQ(Run("layer:setViewport(newViewport(0, 0, 32, 32)) layer:setClearColor(1, 0, 0, 1)"), 0);
	RenderFrame();
	EXPECT_EQ(Count(0, 0, 31, 31, kRed), 32 * 32);
	EXPECT_EQ(Count(32, 0, 63, 31, kBlack), 32 * 32);

	ASSERT_EQ(Run("layer:setLoc(16, 0)"), 0);
	RenderFrame();
	EXPECT_EQ(Count(0, 0, 15, 31, kBlack), 16 * 32);
	EXPECT_EQ(Count(16, 0, 47, 31, kRed), 32 * 32);
	EXPECT_EQ(Count(48, 0, 63, 31, kBlack), 16 * 32);

	// a second layer over the same viewport draws over the first; neither
	// clears by default
	ASSERT_EQ(Run("over = KIVOLayer.new() over:setViewport(newViewport(0, 0, 64, 32))\n"
				  "box(over, -0.5, -0.5, 0, 0.5, 0.5, 0)\n"
				  "screen:setRenderTable({layer, over})\n"),
		0);
	RenderFrame();
	EXPECT_EQ(Pixel(31, 15), kWhite);
	EXPECT_EQ(Pixel(20, 15), kRed);
}

TEST_F(KIVOLayerDrawTest, HiddenLayersAndLayersWithoutViewportDrawNothing) {
	ASSERT_EQ(Run("layer:setClearColor(1, 0, 0, 1) box(layer, -10.5, -5.5, 0, 10.5, 5.5, 0)"), 0);
	for (const char* script : {"layer:setVisible(false)", "layer:setVisible(true) layer:setViewport(KIVOProp.new())",
		 "layer:setViewport(newViewport(0, 0, 64, 32)) layer:setViewport(KIVOProp.new())"}) {
		SCOPED_TRACE(script);
		ASSERT_EQ(Run(script), 0);
		RenderFrame();
		EXPECT_TRUE(Dark());
	}
}

TEST_F(KIVOLayerDrawTest, TheLayersScaleSqueezesThePicture) {
	ASSERT_EQ(Run("layer:setClearColor(1, 0, 0, 1) box(layer, -21.5, -5.5, 0, 21.5, 5.5, 0) layer:setScl(0.5, 1)"), 0);
	RenderFrame();
	EXPECT_EQ(Count(0, 0, 31, 31, kRed) + Lit(0, 0, 31, 31), 32 * 32);
	EXPECT_EQ(Count(32, 0, 63, 31, kBlack), 32 * 32);
	// the outline's edges at window x 10.5 / 2 and 53.5 / 2
	EXPECT_GE(Lit(4, 12, 6, 19), 7);
	EXPECT_GE(Lit(26, 12, 27, 19), 7);
	EXPECT_EQ(Print("r(layer:worldToWnd(20, 0, 0))"), "26 16 0\n");
}

TEST_F(KIVOLayerDrawTest, AProjectionWithoutVolumeClearsButDrawsNoProp) {
	ASSERT_EQ(Run("layer:setClearColor(1, 0, 0, 1) box(layer, -10.5, -5.5, 0, 10.5, 5.5, 0)\n"
				  "camera = KIVOCamera.new()\n"),
		0);
	KIVOPartitionResultBuffer& results = KIVOPartitionResultMgr::Get()->GetBuffer();
	const struct {
		const char* script;
		bool clears;
	} degenerate[] = {
		{"layer:setCamera(camera) camera:setNearPlane(5) camera:setFarPlane(5)", true},
		{"layer:setCamera(camera) camera:setFieldOfView(0)", true},
		{"layer:setCamera(camera) camera:setFieldOfView(180)", true},
		{"layer:setCamera(camera) camera:setOrtho(true) camera:setNearPlane(5) camera:setFarPlane(5)", true},
		{"layer:setCamera(nil) layer:setViewport(newViewport(0, 0, 0, 32))", false},
	};
	for (const auto& c : degenerate) {
		SCOPED_TRACE(c.script);
		ASSERT_EQ(Run("camera = KIVOCamera.new() camera:setLoc(0, 0, 100) layer:setViewport(newViewport(0, 0, 64, 32))"), 0);
		ASSERT_EQ(Run(c.script), 0);
		// nothing is gathered through a volume that is not one
		results.Reset();
		RenderFrame();
		EXPECT_EQ(results.GetTotalResults(), 0u);
		EXPECT_EQ(Lit(0, 0, 63, 31), 0);
		if (c.clears) {
			EXPECT_EQ(Count(0, 0, 63, 31, kRed), 64 * 32);
		}
	}
	// the same camera with a volume draws
	ASSERT_EQ(Run("camera = KIVOCamera.new() camera:setOrtho(true) camera:setLoc(0, 0, 100) layer:setCamera(camera)\n"
				  "layer:setViewport(newViewport(0, 0, 64, 32))"),
		0);
	results.Reset();
	RenderFrame();
	EXPECT_EQ(results.GetTotalResults(), 1u);
	EXPECT_EQ(Count(0, 0, 20, 31, kRed), 21 * 32);
	EXPECT_GE(Lit(21, 12, 21, 19), 7);
}

TEST_F(KIVOLayerDrawTest, ALayerDrawnInsideAnotherLeavesItsRecordsAndStateAlone) {
	// inner draws in the right half, at twice the size: its prop's outline
	// (-2.5, -2.5)-(2.5, 2.5) around the half's centre (48, 16)
	ASSERT_EQ(Run("inner = KIVOLayer.new() local viewport = newViewport(32, 0, 64, 32) viewport:setScale(16, 16)\n"
				  "inner:setViewport(viewport)\n"
				  "box(inner, -2.25, -2.25, 0, 2.25, 2.25, 0)\n"
				  // outer: left box first, the inner layer, then a right box it must draw itself
				  "first = box(layer, -28.5, -4.5, 0, -20.5, 4.5, 0) first:setPriority(1)\n"
				  "layer:insertProp(inner) inner:setPriority(2)\n"
				  "last = box(layer, -14.5, -4.5, 0, -6.5, 4.5, 0) last:setPriority(3)\n"),
		0);
	RenderFrame();
	EXPECT_GE(Lit(3, 12, 3, 19), 7) << "the first prop's outline, drawn after the inner layer";
	EXPECT_GE(Lit(17, 12, 17, 19), 7) << "the last prop's outline, in the outer layer's place";
	EXPECT_GE(Lit(43, 13, 43, 18), 5) << "the inner prop's outline, scaled by the inner layer";
	EXPECT_GE(Lit(52, 13, 52, 18), 5);
	// column 63 is the inner layer's own outline, its viewport rect as bounds
	EXPECT_EQ(Lit(44, 13, 51, 18) + Lit(32, 0, 62, 10), 0) << Picture();
}

TEST_F(KIVOLayerDrawTest, LayersInTheirOwnPartitionsAreNotDrawnInsideThemselves) {
	KIVOPartitionResultMgr* resultMgr = KIVOPartitionResultMgr::Get();
	ASSERT_EQ(Run("box(layer, -10.5, -5.5, 0, 10.5, 5.5, 0)\n"
				  "layer:getPartition():insertProp(layer)\n"),
		0);
	uint32_t before = resultMgr->GetLayerDraws();
	RenderFrame();
	EXPECT_EQ(resultMgr->GetLayerDraws() - before, 1u);
	EXPECT_GE(Lit(21, 12, 21, 19), 7);

	// two layers in each other's partitions: each draws once a frame
	ASSERT_EQ(Run("other = newLayer(0, 0, 64, 32)\n"
				  "box(other, -20.5, -5.5, 0, -16.5, 5.5, 0)\n"
				  "layer:insertProp(other) other:insertProp(layer)\n"
				  "layer:showDebugLines(false)\n"),
		0);
	before = resultMgr->GetLayerDraws();
	RenderFrame();
	EXPECT_EQ(resultMgr->GetLayerDraws() - before, 2u);
	// the layer draws other, which draws its own box and skips the layer
	EXPECT_GE(Lit(11, 12, 11, 19), 7);
	EXPECT_EQ(Lit(21, 12, 21, 19), 0);

	// a chain 100 deep draws its first 64 layers, and ends
	ASSERT_EQ(Run("local outer = other\n"
				  "for i = 1, 100 do local next = newLayer(0, 0, 64, 32) outer:insertProp(next) outer = next end\n"),
		0);
	before = resultMgr->GetLayerDraws();
	RenderFrame();
	EXPECT_EQ(resultMgr->GetLayerDraws() - before, KIVOLayer::MAX_NESTED_DRAWS);

	// partitions holding their layers keep them for good: the test lets go
	ASSERT_EQ(Run("layer:getPartition():clear() other:getPartition():clear()"), 0);
}

TEST_F(KIVOLayerDrawTest, AQueryWhileALayerDrawsFillsItsOwnBuffer) {
	KIVOPartitionResultMgr* resultMgr = KIVOPartitionResultMgr::Get();
	EXPECT_EQ(resultMgr->GetDepth(), 0u);
	ASSERT_EQ(Run("box(layer, -10.5, -5.5, 0, 10.5, 5.5, 0)"), 0);
	RenderFrame();
	EXPECT_EQ(resultMgr->GetDepth(), 0u);
	KIVOPartitionResultBuffer& outer = resultMgr->GetBuffer();
	resultMgr->PushDepth();
	KIVOPartitionResultBuffer& nested = resultMgr->GetBuffer();
	EXPECT_NE(&outer, &nested);
	resultMgr->PopDepth();
	EXPECT_EQ(&resultMgr->GetBuffer(), &outer);
}

TEST_F(KIVOLayerDrawTest, APropTakenOutAndCollectedByAnEarlierOnesDrawIsNotReadFreed) {
	// the scripted prop draws first; its draw takes the boxed one out and
	// lets go of it
	ASSERT_EQ(Run("deck = KIVOScriptDeck.new() deck:setRect(-4, -4, 4, 4)\n"
				  "deck:setDrawCallback(function()\n"
				  "  if victim then layer:removeProp(victim) victim = nil collectgarbage() collectgarbage() end\n"
				  "end)\n"
				  "first = KIVOProp.new() first:setDeck(deck) layer:insertProp(first) first:setPriority(1)\n"
				  "victim = box(layer, -14.5, -4.5, 0, -6.5, 4.5, 0) victim:setPriority(3)\n"),
		0);
	RenderFrame();
	RenderFrame();
	EXPECT_EQ(Lit(17, 12, 17, 19), 0) << "the taken out prop's outline";
	EXPECT_GT(Lit(26, 10, 38, 22), 0) << "the scripted prop's outline";
}

// Conversions and settings without drawing.
class KIVOLayerTest : public SceneTest {
protected:
	KIVOLayerTest() {
		mContext.Run("layer = KIVOLayer.new()\n"
					 "viewport = KIVOViewport.new() viewport:setSize(320, 480) viewport:setScale(320, 480)\n"
					 "layer:setViewport(viewport)\n"
					 "camera = KIVOCamera.new()\n");
	}
};

TEST_F(KIVOLayerTest, WorldToWindowFollowsViewportCameraAndParallax) {
	for (const char* scale : {"320, 480", "1, 1", "32, -48", "0, 1000"}) {
		ASSERT_EQ(mContext.Run(std::string("viewport:setScale(") + scale + ")"), 0);
		EXPECT_EQ(Eval("print(r(layer:worldToWnd(0, 0, 0)))"), "160 240 0") << scale;
	}
	ASSERT_EQ(mContext.Run("viewport:setScale(320, 480)"), 0);
	EXPECT_EQ(Eval("print(r(layer:worldToWnd(10, 20)))"), "170 220 0");

	// an orthographic camera moved by (10, 0): parallax 0 pins the layer
	ASSERT_EQ(mContext.Run("camera:setOrtho(true) camera:setLoc(10, 0, 0) layer:setCamera(camera)"), 0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(r(layer:worldToWnd(10, 20)))"), "160 220 -1");
	ASSERT_EQ(mContext.Run("layer:setParallax(0, 0, 0)"), 0);
	EXPECT_EQ(Eval("print(r(layer:worldToWnd(10, 20)))"), "170 220 -1");
	ASSERT_EQ(mContext.Run("layer:setParallax(0.5, 1, 1)"), 0);
	EXPECT_EQ(Eval("print(r(layer:worldToWnd(10, 20)))"), "165 220 -1");

	// the layer's own transform acts in window space
	ASSERT_EQ(mContext.Run("layer:setCamera(nil) layer:setScl(0.5, 1) layer:setLoc(0, 0)"), 0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(r(layer:worldToWnd(10, 20)))"), "85 220 0");
}

TEST_F(KIVOLayerTest, PickRaysPointAwayFromTheViewer) {
	struct Case {
		const char* setup;
		const char* expected;
	} cases[] = {
		{"camera:setOrtho(true) camera:setNearPlane(1) camera:setFarPlane(10000)", "0 0 -1"},
		{"camera:setOrtho(true) camera:setNearPlane(1) camera:setFarPlane(-1)", "0 0 1"},
	};
	ASSERT_EQ(mContext.Run("layer:setCamera(camera)"), 0);
	for (const Case& c : cases) {
		ASSERT_EQ(mContext.Run(c.setup), 0);
		EXPECT_EQ(Eval("print(r(select(4, layer:wndToWorld(100, 100))))"), c.expected) << c.setup;
	}

	// perspective: from the camera through the window point's world place
	ASSERT_EQ(mContext.Run("camera = KIVOCamera.new() camera:setLoc(0, 0, 500) layer:setCamera(camera)"), 0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(r(select(4, layer:wndToWorld(160, 240))))"), "0 0 -1");
	EXPECT_EQ(Eval("local x, y, z, dx, dy, dz = layer:wndToWorld(320, 0)\n"
				   "local tx, ty, tz = x - 0, y - 0, z - 500\n"
				   "local length = math.sqrt(tx * tx + ty * ty + tz * tz)\n"
				   "print(r(dx - tx / length, dy - ty / length, dz - tz / length), dx > 0, dy > 0)"),
		"0 0 0\ttrue\ttrue");

	// no viewport: only the layer's own transform, undone
	ASSERT_EQ(mContext.Run("bare = KIVOLayer.new() bare:setLoc(10, 20)"), 0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(r(bare:wndToWorld(15, 25, 0)))"), "5 5 0 0 0 1");

	// a matrix that flattens depth gives the ray no direction
	ASSERT_EQ(mContext.Run("bare:setScl(1, 1, 0)"), 0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(r(select(4, bare:wndToWorld(15, 25, 0))))"), "0 0 0");
}

TEST_F(KIVOLayerTest, FittingIsPixelsPerWorldUnitWithACamera) {
	EXPECT_EQ(Eval("print(r(layer:getFitting(0, 0, 100, 100)))"), "50 50 1");
	ASSERT_EQ(mContext.Run("layer:setCamera(camera)"), 0);
	EXPECT_EQ(Eval("print(r(layer:getFitting(0, 0, 100, 100)))"), "50 50 3.2");
	EXPECT_EQ(Eval("print(r(layer:getFitting(100, 100, 0, 0, 10, 10)))"), "50 50 3");
}

TEST_F(KIVOLayerTest, SortSettingsReadBack) {
	EXPECT_EQ(Eval("print(layer:getSortMode(), layer:getSortScale())"), "3\t0\t0\t1");
	ASSERT_EQ(mContext.Run("layer:setSortMode(KIVOLayer.SORT_PRIORITY_DESCENDING) layer:setSortScale(1, 2, 3, 4)"), 0);
	EXPECT_EQ(Eval("print(layer:getSortMode(), layer:getSortScale())"), "2147483651\t1\t2\t4");
	ASSERT_EQ(mContext.Run("layer:setSortMode() layer:setSortScale()"), 0);
	EXPECT_EQ(Eval("print(layer:getSortMode(), layer:getSortScale())"), "3\t0\t0\t1");
}

TEST_F(KIVOLayerTest, APartitionIsMadeByTheFirstInsertion) {
	ASSERT_EQ(mContext.Run("prop = KIVOProp.new() layer:removeProp(prop) layer:insertProp(layer) layer:clear()"), 0);
	EXPECT_EQ(Eval("print(layer:getPartition())"), "");
	ASSERT_EQ(mContext.Run("layer:insertProp(prop)"), 0);
	EXPECT_EQ(Eval("print(layer:getPartition() ~= nil)"), "true");
	EXPECT_EQ(GlobalObject<KIVOProp>("prop")->GetPartition(), GlobalObject<KIVOLayer>("layer")->GetPartition());

	// a second layer takes the prop over
	ASSERT_EQ(mContext.Run("second = KIVOLayer.new() second:insertProp(prop)"), 0);
	EXPECT_EQ(GlobalObject<KIVOProp>("prop")->GetPartition(), GlobalObject<KIVOLayer>("second")->GetPartition());

	ASSERT_EQ(mContext.Run("own = KIVOPartition.new() layer:setPartition(own)"), 0);
	EXPECT_EQ(Eval("print(layer:getPartition() == own)"), "true");
	ASSERT_EQ(mContext.Run("layer:setPartition(KIVOProp.new())"), 0);
	EXPECT_EQ(Eval("print(layer:getPartition())"), "");
}
