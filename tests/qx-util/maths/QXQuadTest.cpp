/*
 * Checks corner order, point containment and transformation of a four-cornered shape. Corners run
 * from the top left with y up, and containment must work for either winding, because a transform
 * or caller may reverse it.
 */
#include "qx-util/maths/QXQuad.h"

#include <gtest/gtest.h>

TEST(Quad, InitOrdersCornersFromTopLeft) {
	QXQuad quad;
	quad.Init(0.0f, 0.0f, 2.0f, 1.0f);
	const float expected[4][2] = {{0, 1}, {2, 1}, {2, 0}, {0, 0}};
	for (int i = 0; i < 4; ++i) {
		EXPECT_EQ(quad.corners[i].x, expected[i][0]) << i;
		EXPECT_EQ(quad.corners[i].y, expected[i][1]) << i;
	}

	QXMetaRect<float> rect;
	rect.Init(0.0f, 0.0f, 2.0f, 1.0f);
	QXQuad fromRect;
	fromRect.Init(rect);
	EXPECT_EQ(fromRect.corners[0].y, 1.0f);
	EXPECT_EQ(fromRect.corners[2].x, 2.0f);
}

TEST(Quad, ContainsAcceptsBothWindings) {
	QXQuad clockwise;
	clockwise.Init(0.0f, 0.0f, 2.0f, 1.0f);  // clockwise with y up
	QXQuad anticlockwise;
	// Copying the corners backwards keeps the shape but reverses its winding.
	for (int i = 0; i < 4; ++i) anticlockwise.corners[i] = clockwise.corners[3 - i];

	struct Case {
		float x, y;
		bool inClockwise;
		bool inAnticlockwise;
	};
	// Points on an edge depend on the winding: the top edge counts as inside only for the
	// clockwise order.
	const Case cases[] = {
		{1.0f, 0.5f, true, true},
		{3.0f, 0.5f, false, false},
		{1.0f, -0.5f, false, false},
		{1.0f, 1.0f, true, false},  // on the top edge
	};
	for (const Case& c : cases) {
		EXPECT_EQ(clockwise.Contains(c.x, c.y), c.inClockwise) << c.x << ", " << c.y;
		EXPECT_EQ(anticlockwise.Contains(c.x, c.y), c.inAnticlockwise) << c.x << ", " << c.y;
	}
}

TEST(Quad, TransformsCornersAndBoundsThem) {
	QXQuad quad;
	quad.Init(0.0f, 0.0f, 2.0f, 1.0f);
	QXMetaAffine3D<float> matrix;
	matrix.ScRoTr(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.5707964f, 10.0f, 0.0f, 0.0f);
	quad.Transform(matrix);
	QXMetaRect<float> bounds = quad.GetBounds();
	// The quarter turn and move map (x, y) to (10 - y, x), so x spans 9 to 10 and y spans 0 to 2.
	EXPECT_NEAR(bounds.xMin, 9.0f, 1e-6f);
	EXPECT_NEAR(bounds.xMax, 10.0f, 1e-6f);
	EXPECT_NEAR(bounds.yMin, 0.0f, 1e-6f);
	EXPECT_NEAR(bounds.yMax, 2.0f, 1e-6f);
	EXPECT_TRUE(quad.Contains(9.5f, 1.0f));
}
