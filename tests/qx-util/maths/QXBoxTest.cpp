/*
 * Checks box and prism arithmetic against corners worked out by hand. MakeBox writes the two
 * corners directly and ExpectBox reads them back one by one, so the tests can feed in and expect
 * boxes whose min lies above their max. Inside a test the steps often build on one another: a box
 * is changed in place and the next expectation starts from that result, so reordering calls
 * changes the numbers.
 */
#include "qx-util/maths/QXBox.h"
#include "qx-util/maths/QXPrism.h"

#include <gtest/gtest.h>

namespace {

QXBox MakeBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
	QXBox box;
	box.min.Init(minX, minY, minZ);
	box.max.Init(maxX, maxY, maxZ);
	return box;
}

// Compares each corner as stored, without sorting, so an inverted axis must come out inverted. The
// tolerance of 1e-5 absorbs rounding from rotations.
void ExpectBox(const QXBox& box, float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
	EXPECT_NEAR(box.min.x, minX, 1e-5f);
	EXPECT_NEAR(box.min.y, minY, 1e-5f);
	EXPECT_NEAR(box.min.z, minZ, 1e-5f);
	EXPECT_NEAR(box.max.x, maxX, 1e-5f);
	EXPECT_NEAR(box.max.y, maxY, 1e-5f);
	EXPECT_NEAR(box.max.z, maxZ, 1e-5f);
}

} // namespace

TEST(Box, InitTakesRectangleOrder) {
	QXBox box;
	box.Init(0.0f, 10.0f, 20.0f, 0.0f, 0.0f, 0.0f);
	ExpectBox(box, 0.0f, 0.0f, 0.0f, 20.0f, 10.0f, 0.0f);

	// Six different values show where each argument lands: min x, max y, max x, min y, min z, max
	// z. Init does not sort them, so y runs from 4 down to 2 until Bless swaps that axis.
	box.Init(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f);
	ExpectBox(box, 1.0f, 4.0f, 5.0f, 3.0f, 2.0f, 6.0f);
	box.Bless();
	ExpectBox(box, 1.0f, 2.0f, 5.0f, 3.0f, 4.0f, 6.0f);
}

TEST(Box, TransformBoundsTheMovedBoxExactly) {
	const float h = 0.70710677f;
	QXMetaAffine3D<float> rotate;
	rotate.ScRoTr(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.7853982f, 0.0f, 0.0f, 0.0f);
	QXBox rotated = MakeBox(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
	rotated.Transform(rotate);
	// the centre (0.5, 0.5) turns to (0, 0.7071); the box spans 0.7071 either side of it
	ExpectBox(rotated, -h, 0.0f, 0.0f, h, 2.0f * h, 1.0f);

	QXMetaAffine3D<float> move;
	move.Translate(5.0f, -1.0f, 2.0f);
	QXBox moved = MakeBox(0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f);
	moved.Transform(move);
	ExpectBox(moved, 5.0f, -1.0f, 2.0f, 6.0f, 1.0f, 5.0f);

	QXMetaAffine3D<float> identity;
	identity.Ident();
	// Even the identity puts an inverted box in order, since the result bounds the moved volume.
	QXBox inverted = MakeBox(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
	inverted.Transform(identity);
	ExpectBox(inverted, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
}

TEST(Box, PrismCarriesOriginAsPointAndEdgesAsVectors) {
	// The edges are the box's extents, (1, 2, 3) here. The move takes origin.x from 1 to 11 but
	// must leave the edges alone.
	QXPrism prism;
	prism.Init(MakeBox(1.0f, 2.0f, 3.0f, 2.0f, 4.0f, 6.0f));
	QXMetaAffine3D<float> move;
	move.Translate(10.0f, 0.0f, 0.0f);
	prism.Transform(move);
	EXPECT_EQ(prism.origin.x, 11.0f);
	EXPECT_EQ(prism.xAxis.x, 1.0f);
	EXPECT_EQ(prism.yAxis.y, 2.0f);
	EXPECT_EQ(prism.zAxis.z, 3.0f);
}

TEST(Box, FacesCountForContainsAndOverlap) {
	QXBox box = MakeBox(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
	EXPECT_TRUE(box.Contains(QXMetaVec3D<float>(1.0f, 1.0f, 1.0f)));
	EXPECT_TRUE(box.Contains(QXMetaVec3D<float>(0.0f, 0.5f, 0.0f)));
	EXPECT_FALSE(box.Contains(QXMetaVec3D<float>(0.5f, 0.5f, 1.01f)));

	EXPECT_TRUE(box.Overlap(MakeBox(1.0f, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f)));
	EXPECT_FALSE(box.Overlap(MakeBox(1.01f, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f)));
	EXPECT_FALSE(box.Overlap(MakeBox(0.0f, 0.0f, -2.0f, 1.0f, 1.0f, -0.5f)));
}

TEST(Box, GetRectPicksTwoAxes) {
	struct Case {
		uint32_t plane;
		float xMin, yMin, xMax, yMax;
	};
	// PLANE_YZ puts z on the rectangle's x and y on its y, hence 3, 2, 6, 5. An unknown plane such
	// as 7 gives the XY rectangle.
	const Case cases[] = {
		{QXBox::PLANE_XY, 1, 2, 4, 5},
		{QXBox::PLANE_XZ, 1, 3, 4, 6},
		{QXBox::PLANE_YZ, 3, 2, 6, 5},
		{7, 1, 2, 4, 5},
	};
	QXBox box = MakeBox(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f);
	for (const Case& c : cases) {
		QXMetaRect<float> rect = box.GetRect(c.plane);
		EXPECT_EQ(rect.xMin, c.xMin) << c.plane;
		EXPECT_EQ(rect.yMin, c.yMin) << c.plane;
		EXPECT_EQ(rect.xMax, c.xMax) << c.plane;
		EXPECT_EQ(rect.yMax, c.yMax) << c.plane;
	}
}

TEST(Box, GrowsMovesAndMeasures) {
	QXBox box;
	box.Init(QXMetaVec3D<float>(1.0f, 1.0f, 1.0f));
	EXPECT_TRUE(box.IsSinglePoint());
	box.Grow(QXMetaVec3D<float>(3.0f, -1.0f, 1.0f));
	EXPECT_FALSE(box.IsSinglePoint());
	ExpectBox(box, 1.0f, -1.0f, 1.0f, 3.0f, 1.0f, 1.0f);

	box.Grow(MakeBox(0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f));
	ExpectBox(box, 0.0f, -1.0f, 0.0f, 3.0f, 2.0f, 2.0f);
	EXPECT_EQ(box.Volume(), 18.0f);

	QXMetaVec3D<float> center;
	box.GetCenter(center);
	EXPECT_EQ(center.x, 1.5f);
	EXPECT_EQ(center.y, 0.5f);
	EXPECT_EQ(center.z, 1.0f);

	// Inflating gives (-1, -2, -1) to (4, 3, 3) and the offset moves x to 0..5. The negative z
	// scale then leaves min.z at 1 above max.z at -3, as Scale does not reorder corners.
	box.Inflate(1.0f);
	box.Offset(QXMetaVec3D<float>(1.0f, 0.0f, 0.0f));
	box.Scale(QXMetaVec3D<float>(1.0f, 2.0f, -1.0f));
	ExpectBox(box, 0.0f, -4.0f, 1.0f, 5.0f, 6.0f, -3.0f);
	box.Scale(0.5f);
	EXPECT_EQ(box.GetMaxAbsCoord(), 3.0f);

	QXBox zero = MakeBox(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
	EXPECT_EQ(zero.GetMaxAbsCoord(), 0.0f);
	EXPECT_EQ(MakeBox(-7.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f).GetMaxAbsCoord(), 7.0f);
}
