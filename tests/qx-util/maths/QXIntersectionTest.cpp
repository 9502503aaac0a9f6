/*
 * Checks plane distances, ray hits on a box, slab clipping and the side of a plane a box lies on,
 * using inputs whose answers can be worked out by hand. The helpers supply a box from 0 to 1 on
 * each axis and a horizontal plane at a chosen height, so expected values follow from the
 * coordinates.
 */
#include "qx-util/maths/QXDistance.h"
#include "qx-util/maths/QXIntersection.h"

#include <gtest/gtest.h>

namespace {

QXBox UnitBox() {
	QXBox box;
	box.min.Init(0.0f, 0.0f, 0.0f);
	box.max.Init(1.0f, 1.0f, 1.0f);
	return box;
}

// The plane z = height with its normal up.
ZKPlane3D Floor(float height) {
	ZKPlane3D plane;
	// The edges from the first corner run along +x and +y, whose cross product is +z. Swapping the
	// last two corners would turn the normal down and reverse the expected signs below.
	plane.Init(QXMetaVec3D<float>(0.0f, 0.0f, height), QXMetaVec3D<float>(1.0f, 0.0f, height), QXMetaVec3D<float>(0.0f, 1.0f, height));
	return plane;
}

} // namespace

TEST(Plane3D, InitNormalisesTheCornerCrossProduct) {
	ZKPlane3D plane = Floor(2.0f);
	EXPECT_EQ(plane.normal.z, 1.0f);
	// The normal dotted with a point on the plane, plus distance, gives 0: at z = 2 that is 2 - 2.
	EXPECT_EQ(plane.distance, -2.0f);
}

TEST(Distance, SnapsToZeroWithinAMillionth) {
	ZKPlane3D plane = Floor(0.0f);
	EXPECT_EQ(QXDistance::PointToPlane(QXMetaVec3D<float>(5.0f, 5.0f, 0.0000005f), plane), 0.0f);
	EXPECT_EQ(QXDistance::PointToPlane(QXMetaVec3D<float>(5.0f, 5.0f, -0.0000005f), plane), 0.0f);
	// The distance is signed, so a point below the floor gives a negative value.
	EXPECT_FLOAT_EQ(QXDistance::PointToPlane(QXMetaVec3D<float>(0.0f, 0.0f, -3.0f), plane), -3.0f);
	EXPECT_EQ(QXDistance::PointToPoint(QXMetaVec3D<float>(1.0f, 2.0f, 3.0f), QXMetaVec3D<float>(1.0f, 2.0f, 3.0000005f)), 0.0f);
	EXPECT_EQ(QXDistance::PointToPoint(QXMetaVec3D<float>(0.0f, 0.0f, 0.0f), QXMetaVec3D<float>(2.0f, 3.0f, 6.0f)), 7.0f);
}

TEST(Intersection, RayHitsBoxAtItsEntry) {
	struct Case {
		float ox, oy, oz, dx, dy, dz;
		int result;
		float t;
	};
	const Case cases[] = {
		{-5.0f, 0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 0, 5.0f},
		{-5.0f, 0.5f, 0.5f, -1.0f, 0.0f, 0.0f, 1, 0.0f},   // pointing away
		{-5.0f, 2.0f, 0.5f, 1.0f, 0.0f, 0.0f, 1, 0.0f},    // parallel to y, outside its slab
		{0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0, 0.0f},     // starts inside
		{-1.0f, -1.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0, 1.0f},   // diagonal, in through the corner edge
		{-1.0f, 0.5f, 0.5f, 1.0f, 5.0f, 0.0f, 1, 0.0f},    // steep: passes above
	};
	for (const Case& c : cases) {
		// A result of 0 means a hit and 1 a miss. The -42 marker shows that a miss leaves t as it
		// was.
		float t = -42.0f;
		EXPECT_EQ(QXIntersection::RayHitsBox(UnitBox(), QXMetaVec3D<float>(c.ox, c.oy, c.oz), QXMetaVec3D<float>(c.dx, c.dy, c.dz), t), c.result)
			<< c.ox << ", " << c.oy << " along " << c.dx << ", " << c.dy;
		EXPECT_FLOAT_EQ(t, (c.result == 0) ? c.t : -42.0f);
	}
}

TEST(Intersection, ClipSlabKeepsIntervalForParallelRays) {
	float tMin = 2.0f;
	float tMax = 3.0f;
	EXPECT_TRUE(QXIntersection::ClipSlab(0.0f, 1.0f, 0.5f, 0.000001f, tMin, tMax));
	EXPECT_FALSE(QXIntersection::ClipSlab(0.0f, 1.0f, 1.5f, 0.0f, tMin, tMax));
	EXPECT_EQ(tMin, 2.0f);
	EXPECT_EQ(tMax, 3.0f);

	EXPECT_FALSE(QXIntersection::ClipSlab(0.0f, 1.0f, 0.0f, 1.0f, tMin, tMax));  // slab [0, 1] ends before t = 2
	EXPECT_EQ(tMin, 2.0f);
	// At speed 4 the slab spans t = 0 to 2.5, so only the far end of [2, 3] shrinks.
	EXPECT_TRUE(QXIntersection::ClipSlab(0.0f, 10.0f, 0.0f, 4.0f, tMin, tMax));
	EXPECT_EQ(tMin, 2.0f);
	EXPECT_EQ(tMax, 2.5f);
}

TEST(Intersection, BoxSideOfPlane) {
	struct Case {
		float height;
		int side;
	};
	const Case cases[] = {
		{-1.0f, 1},    // box above the plane, on its normal's side
		{2.0f, -1},
		{0.5f, 0},     // cut
		{0.0f, 0},     // touching at a face
		{1.0f, 0},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(QXIntersection::BoxSideOfPlane(UnitBox(), Floor(c.height)), c.side) << c.height;
	}
}
