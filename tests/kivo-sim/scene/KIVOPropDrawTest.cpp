/*
 * Shows what a KIVOProp does to the graphics device when it draws: which items it asks its deck
 * for, and with which shader, texture, scissor rect and world matrix. The tests build props in Lua
 * through Run, call UpdateNodes so that transforms and inherited visibility are current, then
 * render and look at the device state, at the deck's mDrawn list or at the GL calls held by a
 * DrawCapture. Vertices may wait in a batch, so FlushBatch comes before captured draws are judged.
 */
#include "kivo-sim/scene/RenderFixtures.h"

#include "PropFixtures.h"

#include "kivo-sim/gfx/DrawCapture.h"
#include "kivo-sim/gfx/KIVOShader.h"
#include "kivo-sim/gfx/KIVOTextureBase.h"
#include "kivo-sim/nodes/KIVONodeMgr.h"
#include "kivo-sim/scene/KIVODebugLines.h"
#include "kivo-sim/scene/KIVOProp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Props drawn straight through the device over a headless context, with a
// test deck that records what it is asked to draw. The view is the clip
// cube (identity view and projection) over the whole 64 x 32 window.
class PropDrawTest : public RenderTest {
protected:
	void SetUp() override {
		RenderTest::SetUp();
		QXMetaRect<float> viewport;
		viewport.Init(0, 0, kWidth, kHeight);
		Device().ApplyViewport(viewport);
		mDeck = NewGlobalObject<TestDeck>("deck");
		// This is item 1, and a new prop has index 1, so props that set no index draw this box.
		mDeck->AddItem(-1, -1, 1, 1);
	}

	KIVOGfxDevice& Device() { return *KIVOGfxDevice::Get(); }
	KIVOProp* Prop(const char* name) { return GlobalObject<KIVOProp>(name); }
	// World transforms, world bounds and inherited visibility follow a setter only here, so call
	// it between a script and a Render.
	void UpdateNodes() { KIVONodeMgr::Get()->Update(); }

	// The view shows world x and y from -5 to 35.
	void ViewAroundGrid() {
		// Clip x is (x - 15) / 20: world -5 gives -1 and 35 gives 1. A 3 x 3 grid of 10-unit cells
		// spans 0 to 30 and so fits with room around it.
		QXMetaMatrix4x4<float> view;
		view.Translate(-15, -15, 0);
		QXMetaMatrix4x4<float> proj;
		proj.Scale(1.0f / 20, 1.0f / 20, 1);
		Device().SetVertexTransform(KIVOGfxDevice::VIEW_TRANSFORM, view);
		Device().SetVertexTransform(KIVOGfxDevice::PROJ_TRANSFORM, proj);
		// Comes after both matrices, so that the volume matches the new pair.
		Device().RefreshViewVolume();
	}

	TestDeck* mDeck = nullptr;
};

// Transform works in place, so the point is a local copy.
QXMetaVec3D<float> Through(const QXMetaMatrix4x4<float>& matrix, float x, float y, float z) {
	QXMetaVec3D<float> point(x, y, z);
	matrix.Transform(point);
	return point;
}

} // namespace

TEST_F(PropDrawTest, AHiddenOrDecklessPropChangesNothingOnTheDevice) {
	AddGrid("grid", 2, 2);
	ASSERT_EQ(Run("bare = KIVOProp.new() bare:setColor(1, 0, 0)\n"
				  "hidden = KIVOProp.new() hidden:setDeck(deck) hidden:setVisible(false) hidden:setColor(1, 0, 0)\n"
				  "parent = KIVOProp.new() parent:setVisible(false)\n"
				  "child = KIVOProp.new() child:setDeck(deck) child:setParent(parent) child:setColor(1, 0, 0)\n"
				  "gridOnly = KIVOProp.new() gridOnly:setGrid(grid) gridOnly:setColor(1, 0, 0)\n"),
		0);
	// Carries the parent's hidden state to child; before this update child would still count as
	// visible.
	UpdateNodes();
	// A marker colour: the props are red, so one that loaded its colour before giving up on
	// drawing would show in the final colour.
	Device().SetPenColor32(0x11223344);
	DrawCapture capture;
	for (const char* name : {"bare", "hidden", "child", "gridOnly"}) {
		Prop(name)->Render();
		Prop(name)->Draw(0);
	}
	// Pushes out whatever was only queued, so an empty capture also means that nothing was
	// batched.
	Device().FlushBatch();
	EXPECT_TRUE(capture.Calls().empty());
	EXPECT_TRUE(mDeck->mDrawn.empty());
	EXPECT_EQ(Device().GetFinalColor32(), 0x11223344u);

	// shown, the same prop draws its item in its colour
	ASSERT_EQ(Run("hidden:setVisible(true)"), 0);
	UpdateNodes();
	Prop("hidden")->Render();
	ASSERT_EQ(mDeck->mDrawn.size(), 1u);
	// Red has no green, while every byte of the marker 0x11223344 is non-zero, so 0 proves that
	// the prop's colour replaced it.
	EXPECT_EQ(Device().GetPenColor().g, 0.0f);
}

TEST_F(PropDrawTest, ShaderAndTextureOverridesReplaceOnlyTheirOwnHalf) {
	ASSERT_EQ(Run("local image = KIVOImage.new() image:init(2, 2)\n"
				  "T = KIVOTexture.new() T:load(image) U = KIVOTexture.new() U:load(image)\n"
				  "p = KIVOProp.new() p:setDeck(deck)\n"),
		0);
	KIVOShader* deckShader = &KIVOShaderMgr::Get()->GetShader(KIVOShaderMgr::DECK2D_SHADER);
	KIVOShader* propShader = &KIVOShaderMgr::Get()->GetShader(KIVOShaderMgr::LINE_SHADER);
	KIVOTextureBase* deckTexture = GlobalObject<KIVOTextureBase>("T");
	KIVOTextureBase* propTexture = GlobalObject<KIVOTextureBase>("U");
	// The deck gets both halves, so each row can tell a fallback to the deck from an override by
	// the prop.
	mDeck->SetShader(deckShader);
	mDeck->SetTexture(deckTexture);
	UpdateNodes();

	struct Case {
		KIVOShader* propShader;
		const char* propTexture;
		KIVOShader* shader;
		KIVOTextureBase* texture;
	};
	const Case cases[] = {
		{nullptr, "nil", deckShader, deckTexture},
		{propShader, "nil", propShader, deckTexture},
		{nullptr, "U", deckShader, propTexture},
		{propShader, "U", propShader, propTexture},
	};
	for (const Case& test : cases) {
		// Both overrides are set in each round, null and nil included, so nothing lingers from the
		// row before.
		Prop("p")->SetShader(test.propShader);
		ASSERT_EQ(Run(std::string("p:setTexture(") + test.propTexture + ")"), 0);
		Prop("p")->Render();
		EXPECT_EQ(Device().GetShader(), test.shader) << test.propTexture;
		EXPECT_EQ(Device().GetBoundTexture(0), test.texture) << test.propTexture;
	}
	EXPECT_EQ(Run("assert(p:setTexture(T) == T)"), 0);
}

TEST_F(PropDrawTest, AScissorRectClipsToItsParentsAndAPropWithoutOneDrawsUnclipped) {
	// world -1..1 fills the 64 x 32 window, y downwards
	ASSERT_EQ(Run("parent = KIVOScissorRect.new() parent:setRect(0, 0, 1, 1)\n"
				  "rect = KIVOScissorRect.new() rect:setRect(-1, -1, 0.5, 0.5) rect:setScissorRect(parent)\n"
				  "clipped = KIVOProp.new() clipped:setDeck(deck) clipped:setScissorRect(rect)\n"
				  "free = KIVOProp.new() free:setDeck(deck)\n"),
		0);
	UpdateNodes();
	DrawCapture capture;
	Prop("clipped")->Render();
	// The rects meet in world 0..0.5 on both axes. In x, (0 + 1) / 2 * 64 = 32 and (0.5 + 1) / 2 *
	// 64 = 48; in y, counted downwards, (1 - 0.5) / 2 * 32 = 8 and (1 - 0) / 2 * 32 = 16.
	const QXMetaRect<float> clip = Device().GetScissorRect();
	EXPECT_FLOAT_EQ(clip.xMin, 32);
	EXPECT_FLOAT_EQ(clip.xMax, 48);
	EXPECT_FLOAT_EQ(clip.yMin, 8);
	EXPECT_FLOAT_EQ(clip.yMax, 16);
	ASSERT_FALSE(capture.Of("qglEnable").empty());
	EXPECT_EQ(capture.Of("qglEnable").back().mArgs[0], QGL_SCISSOR_TEST);

	// Drops the first prop's calls, so the disable found below belongs to the unclipped one.
	capture.Clear();
	Prop("free")->Render();
	ASSERT_FALSE(capture.Of("qglDisable").empty());
	EXPECT_EQ(capture.Of("qglDisable").back().mArgs[0], QGL_SCISSOR_TEST);
	EXPECT_FLOAT_EQ(Device().GetScissorRect().xMax, kWidth);
	EXPECT_FLOAT_EQ(Device().GetScissorRect().yMax, kHeight);
}

TEST_F(PropDrawTest, ABillboardTurnsAboutItsPivotWhichKeepsItsWorldPlace) {
	ASSERT_EQ(Run("p = KIVOProp.new() p:setDeck(deck) p:setLoc(10, 0, 0) p:setPiv(5, 0, 0) p:setBillboard(true)"), 0);
	UpdateNodes();
	for (float degrees : {0.0f, 90.0f, 30.0f}) {
		QXMetaMatrix4x4<float> billboard;
		billboard.RotateZ(degrees * 0.017453292f);
		Device().SetBillboardMatrix(billboard);
		// Keeps entry 0 the draw of this angle.
		mDeck->mDrawn.clear();
		Prop("p")->Render();
		ASSERT_EQ(mDeck->mDrawn.size(), 1u);
		const QXMetaMatrix4x4<float>& world = mDeck->mDrawn[0].mWorld;
		const QXMetaVec3D<float> pivot = Through(world, 5, 0, 0);
		EXPECT_NEAR(pivot.x, 10, 1e-4) << degrees;
		EXPECT_NEAR(pivot.y, 0, 1e-4) << degrees;
		// the model origin is 5 units from the pivot, turned by the billboard
		const QXMetaVec3D<float> origin = Through(world, 0, 0, 0);
		const float radians = degrees * 0.017453292f;
		// At 30 degrees the origin lands at x 10 - 4.33 = 5.67 and 2.5 off the axis. The absolute
		// value of y accepts either turning sense.
		EXPECT_NEAR(origin.x, 10 - 5 * std::cos(radians), 1e-4) << degrees;
		EXPECT_NEAR(std::fabs(origin.y), 5 * std::sin(radians), 1e-4) << degrees;
	}
}

TEST_F(PropDrawTest, AGridPropDrawsTheCellsInViewOrOneCellByItsAddress) {
	KIVOGrid* grid = AddGrid("grid", 3, 3);
	grid->SetTile(1, 1, 2);
	ASSERT_EQ(Run("p = KIVOProp.new() p:setDeck(deck) p:setGrid(grid)"), 0);
	UpdateNodes();
	ViewAroundGrid();

	// one cell: its own tile at its own centre
	Prop("p")->Draw(4);
	// Address 4 is row 1, column 1 of three columns (1 * 3 + 1), counted from zero. Its centre is
	// 1.5 cells of 10 units, hence 15, and the item is the tile's 2, not the prop's index 1.
	ASSERT_EQ(mDeck->mDrawn.size(), 1u);
	EXPECT_EQ(mDeck->mDrawn[0].mItem, 2u);
	EXPECT_EQ(mDeck->mDrawn[0].mXOff, 15);
	EXPECT_EQ(mDeck->mDrawn[0].mYOff, 15);

	// the whole prop: the nine cells the view shows
	mDeck->mDrawn.clear();
	Prop("p")->Render();
	EXPECT_EQ(mDeck->mDrawn.size(), 9u);
}

TEST_F(PropDrawTest, AGridWhosePlaneTheViewMissesDrawsNoCell) {
	AddGrid("grid", 3, 3);
	// the view is the clip cube, z -1..1; the grid's plane lies at z 5
	ASSERT_EQ(Run("p = KIVOProp.new() p:setDeck(deck) p:setGrid(grid) p:setLoc(0, 0, 5)"), 0);
	UpdateNodes();
	Device().RefreshViewVolume();
	Prop("p")->Render();
	EXPECT_TRUE(mDeck->mDrawn.empty());

	// moved into the view, it draws
	ASSERT_EQ(Run("p:setLoc(0, 0, 0)"), 0);
	UpdateNodes();
	// The clip cube covers only a corner of the first cell, which is enough for it to be drawn.
	Prop("p")->Render();
	EXPECT_FALSE(mDeck->mDrawn.empty());
}

TEST_F(PropDrawTest, TheWorldBoundsOutlineIsDrawnForValidBoundsOnly) {
	KIVODebugLines::Get()->ShowStyle(KIVODebugLines::PROP_WORLD_BOUNDS, true);
	ASSERT_EQ(Run("bare = KIVOProp.new() bare:setLoc(3, 4)\n"
				  "p = KIVOProp.new() p:setDeck(deck)\n"
				  "global = KIVOProp.new()\n"),
		0);
	KIVOGrid* grid = AddGrid("grid", 2, 2);
	grid->SetRepeat(KIVOGrid::REPEAT_X);
	// neither a deck nor a grid schedules the update
	ASSERT_EQ(Run("global:setGrid(grid) global:scheduleUpdate() p:scheduleUpdate()"), 0);
	UpdateNodes();
	// Guards the "global" row below: a prop with merely empty bounds would draw no outline either.
	ASSERT_EQ(Prop("global")->GetBoundsStatus(), KIVOProp::BOUNDS_GLOBAL);

	struct Case {
		const char* name;
		size_t vertices;
	};
	// twelve edges as lines for a real box; empty and global props draw none
	const Case cases[] = {{"bare", 0}, {"global", 0}, {"p", 24}};
	for (const Case& test : cases) {
		DrawCapture capture;
		Prop(test.name)->DrawDebugOverlay(KIVOProp::NO_SUBPRIM_ID);
		// Must run while this round's capture is alive, or the queued lines would be missed.
		Device().FlushBatch();
		size_t vertices = 0;
		// Sums over all draws, so the count doesn't depend on how the lines are batched. Two
		// vertices for each of twelve edges make 24, even though this box is flat in z.
		for (const CapturedDraw& draw : capture.mDraws) vertices += draw.mVertices.size();
		EXPECT_EQ(vertices, test.vertices) << test.name;
	}
}
