/*
 * Defines a script draw function, renders one frame with it and compares the captured draws with
 * the expected primitive, vertices and colour. SetUp places a renderable that calls that function
 * in the frame buffer's render table, which has to happen before a frame can draw anything. Most
 * tests go through DrawFrame, which replaces the function and returns what that one frame drew.
 * The singular-view test calls the drawing code directly and flushes the batch itself, and the
 * texture tests also read back pixels and device state.
 */
#include "kivo-sim/scene/RenderFixtures.h"

#include "kivo-sim/gfx/DrawCapture.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

using Positions = std::vector<std::vector<float>>;

// Script drawing runs inside a frame: a renderable of the screen's render
// table calls the script's draw function in the immediate-drawing state.
class KIVODrawTest : public RenderTest {
protected:
	void SetUp() override {
		RenderTest::SetUp();
		AddRenderable("overlay")->mCallsDraw = true;
		ASSERT_EQ(Run("KIVOGfxDevice.getFrameBuffer():setRenderTable({overlay})"), 0);
	}

	// The draws of one frame whose script draws with the given body.
	std::vector<CapturedDraw> DrawFrame(const std::string& body) {
		// The body replaces the global draw function, so the renderable set up once picks up the
		// new shape on the next frame. The check is an EXPECT because a fatal ASSERT can only be
		// used in functions returning void.
		EXPECT_EQ(Run("function draw() " + body + " end"), 0);
		DrawCapture capture;
		AKUSimRender();
		return capture.mDraws;
	}
};

} // namespace

TEST_F(KIVODrawTest, ShapesWriteTheirVerticesInOrder) {
	struct Case {
		std::string call;
		uint32_t primitive;
		Positions positions;
	};
	// Numbers are read in pairs, or in threes for drawLine3, and a leftover is dropped:
	// drawLine(1, 2, 3) keeps only the vertex (1, 2). The two rectangles order their corners
	// differently: the loop walks round the outline, while the strip goes (0, 0), (10, 0), (0, 5),
	// (10, 5) so that its two triangles share a diagonal.
	const Case cases[] = {
		{"KIVODraw.drawRect(0, 0, 10, 5)", QGL_LINE_LOOP, {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}}},
		{"KIVODraw.fillRect(0, 0, 10, 5)", QGL_TRIANGLE_STRIP, {{0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {10, 5, 0}}},
		{"KIVODraw.drawLine{0, 0, 10, 0, 10, 10}", QGL_LINE_STRIP, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}},
		{"KIVODraw.drawLine(1, 2, 3)", QGL_LINE_STRIP, {{1, 2, 0}}},
		{"KIVODraw.drawPoints(1, 2, 3, 4)", QGL_POINTS, {{1, 2, 0}, {3, 4, 0}}},
		{"KIVODraw.fillFan{1, 2, 3, 4, 5}", QGL_TRIANGLE_FAN, {{1, 2, 0}, {3, 4, 0}}},
		{"KIVODraw.drawLine3(1, 2, 3, 4, 5, 6)", QGL_LINES, {{1, 2, 3}, {4, 5, 6}}},
		// with identity view and projection the clip square is the world's
		{"KIVODraw.drawRay(0, 0, 1, 0)", QGL_LINES, {{-1, 0, 0}, {1, 0, 0}}},
		{"KIVODraw.drawRay(0, 0, 1, 1)", QGL_LINES, {{-1, -1, 0}, {1, 1, 0}}},
		{"KIVODraw.drawRay(-1, -1, 1, 2)", QGL_LINES, {{-1, -1, 0}, {-1, -1, 0}}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.call);
		const std::vector<CapturedDraw> draws = DrawFrame(c.call);
		ASSERT_EQ(draws.size(), 1u);
		EXPECT_EQ(draws[0].mPrimitive, c.primitive);
		EXPECT_EQ(draws[0].Positions(), c.positions);
		// The colour is the fifth value of an untextured vertex, behind the position.
		EXPECT_EQ(CapturedDraw::Color(draws[0].mVertices[0][4]), 0xFFFFFFFFu); // the pen's colour
	}
}

TEST_F(KIVODrawTest, WhatNamesNoShapeDrawsNothing) {
	for (const char* call : {
			 "KIVODraw.drawCircle(1, 2, 3, 0)",
			 "KIVODraw.drawLine(1)",
			 "KIVODraw.drawLine{}",
			 "KIVODraw.drawLine(5, {0, 0, 10, 10})", // the table is read at argument 1 only
			 "KIVODraw.drawRay(0, 2, 1, 0)",
			 "KIVODraw.drawRay(0, 0, 0, 0)",
			 "KIVODraw.drawText('hello', 1, 2)",
			 "KIVODraw.drawAnimCurve(KIVOImage.new())",
			 "KIVODraw.drawTexture(0, 0, 1, 1, 42)",
		 }) {
		SCOPED_TRACE(call);
		// The capture must be empty altogether; a draw without vertices would fail here too.
		EXPECT_THAT(DrawFrame(call), IsEmpty());
	}
}

TEST_F(KIVODrawTest, EllipsesStartAtTheBottomAndTurnThroughLeftTopRight) {
	std::vector<CapturedDraw> draws = DrawFrame("KIVODraw.drawEllipse(10, 20, 2, 3, 4) KIVODraw.fillCircle(0, 0, 1, 1)");
	ASSERT_EQ(draws.size(), 2u);
	EXPECT_EQ(draws[0].mPrimitive, static_cast<uint32_t>(QGL_LINE_LOOP));
	// Centre (10, 20) with radii 2 and 3 in four steps means quarter turns: 20 - 3 = 17 at the
	// bottom, 10 - 2 = 8 on the left, 23 at the top, 12 on the right.
	const Positions expected = {{10, 17, 0}, {8, 20, 0}, {10, 23, 0}, {12, 20, 0}};
	ASSERT_EQ(draws[0].mVertices.size(), 4u);
	for (size_t i = 0; i < expected.size(); ++i) {
		for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(draws[0].Positions()[i][k], expected[i][k], 1e-5) << i;
	}
	EXPECT_EQ(draws[1].mPrimitive, static_cast<uint32_t>(QGL_TRIANGLE_FAN));
	// One step leaves only the starting vertex, the bottom of the unit circle at y = -1.
	ASSERT_EQ(draws[1].mVertices.size(), 1u);
	EXPECT_NEAR(draws[1].Positions()[0][1], -1, 1e-6);

	draws = DrawFrame("KIVODraw.drawCircle(4, 5)");
	ASSERT_EQ(draws.size(), 1u);
	// Without a radius and a step count the circle has radius 0 and 64 steps, so the centre comes
	// out 64 times.
	EXPECT_EQ(draws[0].Positions(), Positions(64, {4, 5, 0}));

	// more steps than one primitive holds: what fits, at once
	draws = DrawFrame("KIVODraw.drawEllipse(0, 0, 1, 1, 4000000000)");
	ASSERT_EQ(draws.size(), 1u);
	// An untextured vertex takes 20 bytes, five values of four bytes, so the stream size divided
	// by 20 is the most one primitive can hold. The step count has to be cut to that before the
	// loop, or four billion steps would run.
	EXPECT_EQ(draws[0].mVertices.size(), KIVOGfxDevice::Get()->GetStreamSize() / 20u);
}

TEST_F(KIVODrawTest, BoxOutlinesAreTwelveSegmentsInOneBatch) {
	const std::vector<CapturedDraw> draws = DrawFrame("KIVODraw.drawBoxOutline(0, 0, 0, 1, 2, 3)");
	ASSERT_EQ(draws.size(), 1u);
	EXPECT_EQ(draws[0].mPrimitive, static_cast<uint32_t>(QGL_LINES));
	// Each pair is one edge: three leave the minimum corner (0, 0, 0), three leave the maximum
	// corner (1, 2, 3), and (1, 0, 0), (0, 2, 0) and (0, 0, 3) add two each, which makes twelve
	// edges and 24 vertices.
	const Positions expected = {
		{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 2, 0}, {0, 0, 0}, {0, 0, 3}, {1, 2, 3}, {0, 2, 3},
		{1, 2, 3}, {1, 0, 3}, {1, 2, 3}, {1, 2, 0}, {1, 0, 0}, {1, 2, 0}, {1, 0, 0}, {1, 0, 3},
		{0, 2, 0}, {1, 2, 0}, {0, 2, 0}, {0, 2, 3}, {0, 0, 3}, {1, 0, 3}, {0, 0, 3}, {0, 2, 3},
	};
	EXPECT_EQ(draws[0].Positions(), expected);

	// three arguments: a box of no size
	EXPECT_EQ(DrawFrame("KIVODraw.drawBoxOutline(1, 2, 3)").at(0).Positions(), Positions(24, {1, 2, 3}));
}

TEST_F(KIVODrawTest, ARayThroughASingularViewDrawsNothing) {
	ASSERT_EQ(Run("function draw() KIVODraw.drawRay(0, 0, 1, 0) end"), 0);
	QXMetaMatrix4x4<float> flat;
	// A scale of zero collapses every point to the origin, so the matrix has no inverse to carry
	// the clip square back into the world.
	flat.Scale(0, 0, 0);
	DrawCapture capture;
	KIVOGfxDevice::Get()->SetVertexTransform(KIVOGfxDevice::VIEW_TRANSFORM, flat);
	KIVODraw::DrawRay(0, 0, 1, 0);
	// Vertices wait in the batch until a flush; without this the capture would be empty even if
	// the ray had been drawn.
	KIVOGfxDevice::Get()->FlushBatch();
	EXPECT_THAT(capture.mDraws, IsEmpty());
}

TEST_F(KIVODrawTest, CurvesDrawResolutionPlusOneVertices) {
	// The keys sit at times 0 and 2, so a resolution of 4 gives steps of 0.5 and five vertices,
	// both ends included. The x of each vertex is its time.
	ASSERT_EQ(Run("curve = KIVOAnimCurve.new() curve:reserveKeys(2) curve:setKey(1, 0, 0) curve:setKey(2, 2, 4)"), 0);
	const std::vector<CapturedDraw> draws = DrawFrame("KIVODraw.drawAnimCurve(curve, 4)");
	ASSERT_EQ(draws.size(), 1u);
	EXPECT_EQ(draws[0].mPrimitive, static_cast<uint32_t>(QGL_LINE_STRIP));
	std::vector<float> times;
	for (const auto& position : draws[0].Positions()) times.push_back(position[0]);
	EXPECT_THAT(times, ElementsAre(0, 0.5f, 1, 1.5f, 2));
}

TEST_F(KIVODrawTest, TexturesDrawWhiteAndLeaveThePenAndNoBlending) {
	ASSERT_EQ(Run("image = KIVOImage.new() image:init(2, 2) image:fillRect(0, 0, 2, 2, 1, 0, 0, 1)\n"
				  "texture = KIVOTexture.new() texture:load(image)\n"
				  "KIVOGfxDevice.setPenColor(0, 1, 0, 1)"),
		0);
	// The pen is green and the image red on purpose: a vertex colour taken from the pen would
	// multiply the red away, while white leaves the texel as it is. The image row draws without
	// the script making a texture of it first.
	for (const char* source : {"texture", "image"}) {
		SCOPED_TRACE(source);
		const std::vector<CapturedDraw> draws = DrawFrame(std::string("KIVODraw.drawTexture(-1, -1, 1, 1, ") + source + ")");
		ASSERT_EQ(draws.size(), 1u);
		EXPECT_EQ(draws[0].mPrimitive, static_cast<uint32_t>(QGL_TRIANGLES));
		ASSERT_EQ(draws[0].mVertices.size(), 6u);
		// The colour moves from index 4 to 6 because a textured vertex carries two texture
		// coordinates ahead of it.
		EXPECT_EQ(CapturedDraw::Color(draws[0].mVertices[0][6]), 0xFFFFFFFFu);
		KIVOGfxDevice* device = KIVOGfxDevice::Get();
		EXPECT_EQ(device->GetFinalColor32(), 0xFF00FF00u);
		EXPECT_FALSE(device->IsBlendingEnabled());
		EXPECT_EQ(ReadPixel(kWidth / 2, kHeight / 2), 0xFF0000FFu);
	}
}

// A multi-texture is the script's object, not one loaded for the call: a
// prop still holding it after the draw must find it alive.
TEST_F(KIVODrawTest, ATextureSetDrawnByTheScriptStaysTheScripts) {
	ASSERT_EQ(Run("image = KIVOImage.new() image:init(2, 2) image:fillRect(0, 0, 2, 2, 1, 0, 0, 1)\n"
				  "texture = KIVOTexture.new() texture:load(image)\n"
				  "set = KIVOMultiTexture.new() set:reserve(1) set:setTexture(1, texture)\n"
				  "holder = KIVOProp.new() holder:setTexture(set)"),
		0);
	// The second frame draws the same set again, which would fail if the first draw had let go of
	// it.
	for (int frame = 0; frame < 2; ++frame) {
		SCOPED_TRACE(frame);
		const std::vector<CapturedDraw> draws = DrawFrame("KIVODraw.drawTexture(-1, -1, 1, 1, set)");
		ASSERT_EQ(draws.size(), 1u);
		EXPECT_EQ(ReadPixel(kWidth / 2, kHeight / 2), 0xFF0000FFu);
	}
	EXPECT_EQ(Print("set:getClassName()"), "KIVOMultiTexture\n");
}
