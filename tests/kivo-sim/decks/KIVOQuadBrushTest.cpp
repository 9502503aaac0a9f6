/*
 * Checks the quad brush by the vertices that reach GL and by its own corner arrays. The drawing
 * tests set up a shader and the quad state, draw inside a capture, flush, and compare positions,
 * UVs and colour. The last test needs no drawing and reads bounds and corners from the brush
 * itself.
 */
#include "kivo-sim/decks/KIVOQuadBrush.h"
#include "kivo-sim/gfx/DrawCapture.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "kivo-sim/scene/RenderFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::FloatEq;

namespace {

class KIVOQuadBrushTest : public RenderTest {
protected:
	KIVOGfxDevice& Device() { return *KIVOGfxDevice::Get(); }

	// Draws the brush through the given call and hands back what GL got.
	template <typename DRAW>
	CapturedDraw DrawOnce(DRAW draw) {
		Device().BindShaderPreset(KIVOShaderMgr::DECK2D_SHADER);
		KIVOQuadBrush::BeginQuads(Device());
		DrawCapture capture;
		draw();
		// The flush has to come while the capture is still alive, since batched vertices are only
		// handed on then.
		Device().FlushBatch();
		EXPECT_EQ(capture.mDraws.size(), 1u);
		// EXPECT lets the function go on after a wrong count, so the empty case must not index the
		// list.
		return capture.mDraws.empty() ? CapturedDraw() : capture.mDraws[0];
	}

	KIVOQuadBrush UnitBrush() {
		KIVOQuadBrush brush;
		brush.SetRect(-0.5f, -0.5f, 0.5f, 0.5f);
		// The v values are given high to low so that v = 0 falls on the top edge, y = 0.5.
		brush.SetUVRect(0, 1, 1, 0);
		return brush;
	}
};

} // namespace

TEST_F(KIVOQuadBrushTest, AQuadIsTwoTrianglesInCornerOrder) {
	const KIVOQuadBrush brush = UnitBrush();
	const CapturedDraw draw = DrawOnce([&] { brush.Draw(); });
	EXPECT_EQ(draw.mPrimitive, static_cast<uint32_t>(QGL_TRIANGLES));
	std::vector<std::vector<float>> xyzwuv;
	for (const auto& vertex : draw.mVertices) xyzwuv.push_back(std::vector<float>(vertex.begin(), vertex.begin() + 6));
	// Corners run top left, bottom left, bottom right, top right; the triangles take them as 0, 1,
	// 2 and 0, 2, 3.
	EXPECT_THAT(xyzwuv, ElementsAre(
		ElementsAre(-0.5f, 0.5f, 0, 1, 0, 0),
		ElementsAre(-0.5f, -0.5f, 0, 1, 0, 1),
		ElementsAre(0.5f, -0.5f, 0, 1, 1, 1),
		ElementsAre(-0.5f, 0.5f, 0, 1, 0, 0),
		ElementsAre(0.5f, -0.5f, 0, 1, 1, 1),
		ElementsAre(0.5f, 0.5f, 0, 1, 1, 0)));
	EXPECT_EQ(CapturedDraw::Color(draw.mVertices[0][6]), Device().GetFinalColor32());
}

TEST_F(KIVOQuadBrushTest, OffsetsAndScalesApplyPerComponent) {
	const KIVOQuadBrush brush = UnitBrush();
	// Scaling comes before the offset: x is -0.5 * 2 + 10 = 9 and y is 0.5 * -1 + 20 = 19.5.
	CapturedDraw draw = DrawOnce([&] { brush.Draw(10, 20, 5, 2, -1); });
	EXPECT_THAT(std::vector<float>(draw.mVertices.at(0).begin(), draw.mVertices.at(0).begin() + 6),
		ElementsAre(9, 19.5f, 5, 1, 0, 0));

	// The last four arguments are the UV offset, then the UV scale: v is 1 * 0.5 + 0.25 = 0.75.
	draw = DrawOnce([&] { brush.Draw(0, 0, 0, 1, 1, 0.5f, 0.25f, 0.5f, 0.5f); });
	// the second corner's UV (0, 1) lands at (0.5, 0.75)
	EXPECT_THAT(std::vector<float>(draw.mVertices.at(1).begin() + 4, draw.mVertices.at(1).begin() + 6),
		ElementsAre(FloatEq(0.5f), FloatEq(0.75f)));
}

TEST_F(KIVOQuadBrushTest, BoundsAndTransformsOfTheCorners) {
	KIVOQuadBrush brush;
	brush.SetRect(3, 1, -1, 2); // reversed in x
	const QXMetaRect<float> bounds = brush.GetVtxBounds();
	EXPECT_THAT((std::vector<float> {bounds.xMin, bounds.yMin, bounds.xMax, bounds.yMax}), ElementsAre(-1, 1, 3, 2));

	brush.SetUVRect(0, 0, 1, 1);
	QXMetaAffine3D<float> move;
	move.Ident();
	move.Translate(1, 2, 0);
	brush.TransformVerts(move);
	// The corners keep the reversed order that the bounds sort out: corner 0 goes from (3, 2) to
	// (4, 4), corner 2 from (-1, 1) to (0, 3).
	EXPECT_THAT((std::vector<float> {brush.mVtx[0].x, brush.mVtx[0].y, brush.mVtx[2].x, brush.mVtx[2].y}), ElementsAre(4, 4, 0, 3));
	EXPECT_THAT((std::vector<float> {brush.mUV[0].x, brush.mUV[0].y}), ElementsAre(0, 1));
}
