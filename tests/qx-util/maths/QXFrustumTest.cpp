#include "qx-util/maths/QXFrustum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

enum ProjectionKind { ORTHO, PERSPECTIVE };

// A frustum as the graphics device builds it: from the inverse of the
// projection (the view is the identity here).
QXFrustum MakeFrustum(ProjectionKind kind, float xScale, float yScale, float zNear, float zFar) {
	QXMetaMatrix4x4<float> projection;
	if (kind == ORTHO) {
		projection.Ortho(xScale, yScale, zNear, zFar);
	} else {
		projection.Perspective(xScale, yScale, zNear, zFar);
	}
	QXMetaMatrix4x4<float> inverse;
	EXPECT_TRUE(inverse.Inverse(projection));
	QXFrustum frustum;
	frustum.Init(inverse);
	return frustum;
}

QXBox BoxAround(float x, float y, float z, float half) {
	QXBox box;
	box.min.Init(x - half, y - half, z - half);
	box.max.Init(x + half, y + half, z + half);
	return box;
}

} // namespace

TEST(Frustum, CornersAreTheClipCubeCarriedBack) {
	QXFrustum frustum = MakeFrustum(PERSPECTIVE, 1.0f, 1.0f, 1.0f, 100.0f);
	const float expected[8][3] = {
		{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1},
		{-100, 100, -100}, {100, 100, -100}, {100, -100, -100}, {-100, -100, -100},
	};
	for (int i = 0; i < 8; ++i) {
		EXPECT_NEAR(frustum.corners[i].x, expected[i][0], 1e-3f) << i;
		EXPECT_NEAR(frustum.corners[i].y, expected[i][1], 1e-3f) << i;
		EXPECT_NEAR(frustum.corners[i].z, expected[i][2], 1e-3f) << i;
	}
	EXPECT_NEAR(frustum.bounds.min.x, -100.0f, 1e-3f);
	EXPECT_NEAR(frustum.bounds.max.z, -1.0f, 1e-5f);
	// the planes face out of the volume
	EXPECT_LT(frustum.planes[QXFrustum::LEFT_PLANE].normal.x, 0.0f);
	EXPECT_GT(frustum.planes[QXFrustum::TOP_PLANE].normal.y, 0.0f);
	EXPECT_GT(frustum.planes[QXFrustum::NEAR_PLANE].normal.z, 0.0f);
	EXPECT_LT(frustum.planes[QXFrustum::FAR_PLANE].normal.z, 0.0f);
}

TEST(Frustum, PlanesAreUsedOnlyWhenTheVolumeIsFarFromItsBounds) {
	EXPECT_FALSE(MakeFrustum(ORTHO, 0.1f, 0.1f, 1.0f, 100.0f).usePlanes);
	EXPECT_FALSE(MakeFrustum(ORTHO, 0.1f, -0.1f, 1.0f, 100.0f).usePlanes);
	// volume about 0.337 of its bounds
	EXPECT_TRUE(MakeFrustum(PERSPECTIVE, 1.0f, 1.0f, 1.0f, 100.0f).usePlanes);
	EXPECT_TRUE(MakeFrustum(PERSPECTIVE, -1.0f, 1.0f, 1.0f, 100.0f).usePlanes);
}

TEST(Frustum, CullsBoxesOutsideTheVolume) {
	struct Case {
		const char* what;
		float x, y, z, half;
		bool culledByOrtho;
		bool culledByPerspective;
	};
	// orthographic volume: x and y in [-10, 10]; perspective: |x|, |y| <= -z; both z in [-100, -1]
	const Case cases[] = {
		{"centre of the view", 0.0f, 0.0f, -5.0f, 0.5f, false, false},
		{"beside the view near the camera", 9.0f, 0.0f, -2.0f, 0.5f, false, true},
		{"above the view near the camera", 0.0f, 9.0f, -2.0f, 0.5f, false, true},
		{"straddling the side", 2.0f, 0.0f, -2.0f, 0.5f, false, false},
		{"behind the camera", 0.0f, 0.0f, 5.0f, 0.5f, true, true},
		{"beyond the far plane", 0.0f, 0.0f, -150.0f, 0.5f, true, true},
		{"outside the orthographic sides", 12.0f, 0.0f, -50.0f, 0.5f, true, false},
		{"touching the near plane", 0.0f, 0.0f, -0.5f, 0.5f, false, false},
	};
	// the mirrored views cull exactly as the plain ones
	const QXFrustum orthos[] = {MakeFrustum(ORTHO, 0.1f, 0.1f, 1.0f, 100.0f), MakeFrustum(ORTHO, 0.1f, -0.1f, 1.0f, 100.0f)};
	const QXFrustum perspectives[] = {MakeFrustum(PERSPECTIVE, 1.0f, 1.0f, 1.0f, 100.0f), MakeFrustum(PERSPECTIVE, 1.0f, -1.0f, 1.0f, 100.0f)};
	for (const Case& c : cases) {
		QXBox box = BoxAround(c.x, c.y, c.z, c.half);
		for (const QXFrustum& ortho : orthos) EXPECT_EQ(ortho.CullsBox(box), c.culledByOrtho) << c.what;
		for (const QXFrustum& perspective : perspectives) EXPECT_EQ(perspective.CullsBox(box), c.culledByPerspective) << c.what;
	}
}

TEST(Frustum, SectionRectIsWhereTheVolumeCrossesZeroHeight) {
	QXFrustum frustum = MakeFrustum(PERSPECTIVE, 1.0f, 1.0f, 1.0f, 100.0f);
	QXMetaAffine3D<float> lift;
	lift.Translate(0.0f, 0.0f, 50.0f);  // z = -50 of the view moves to 0
	QXMetaRect<float> rect;
	ASSERT_TRUE(frustum.GetSectionRect(lift, rect));
	EXPECT_NEAR(rect.xMin, -50.0f, 1e-3f);
	EXPECT_NEAR(rect.yMin, -50.0f, 1e-3f);
	EXPECT_NEAR(rect.xMax, 50.0f, 1e-3f);
	EXPECT_NEAR(rect.yMax, 50.0f, 1e-3f);
}

TEST(Frustum, SectionRectNeedsACrossingEdge) {
	QXFrustum frustum = MakeFrustum(ORTHO, 0.125f, 0.125f, 1.0f, 9.0f);  // exact in binary: x, y in [-8, 8], z in [-9, -1]
	QXMetaRect<float> rect;
	rect.Init(7.0f, 7.0f, 7.0f, 7.0f);

	QXMetaAffine3D<float> aboveTheFloor;
	aboveTheFloor.Translate(0.0f, 0.0f, 200.0f);
	EXPECT_FALSE(frustum.GetSectionRect(aboveTheFloor, rect));
	QXMetaAffine3D<float> untouched;
	untouched.Ident();
	EXPECT_FALSE(frustum.GetSectionRect(untouched, rect));  // all of it below z = 0
	EXPECT_EQ(rect.xMin, 7.0f);

	// a face lying on z = 0 is found only through the edges that end on it
	QXMetaAffine3D<float> nearOnFloor;
	nearOnFloor.Translate(0.0f, 0.0f, 1.0f);
	EXPECT_FALSE(frustum.GetSectionRect(nearOnFloor, rect));

	QXMetaAffine3D<float> farOnFloor;
	farOnFloor.Translate(0.0f, 0.0f, 9.0f);
	ASSERT_TRUE(frustum.GetSectionRect(farOnFloor, rect));
	EXPECT_NEAR(rect.xMin, -8.0f, 0.0f);
	EXPECT_NEAR(rect.xMax, 8.0f, 0.0f);
	EXPECT_NEAR(rect.yMin, -8.0f, 0.0f);
	EXPECT_NEAR(rect.yMax, 8.0f, 0.0f);
}

// A new volume knows no view, whatever its memory held before: it cuts no
// section, so a query before the first draw finds no cell in view.
TEST(Frustum, ANewVolumeCutsNoSection) {
	const QXFrustum seen = MakeFrustum(ORTHO, 0.125f, 0.125f, 1.0f, 9.0f);
	alignas(QXFrustum) unsigned char memory[sizeof(QXFrustum)];
	memcpy(memory, &seen, sizeof(seen));
	const QXFrustum* fresh = new (memory) QXFrustum;

	QXMetaAffine3D<float> farOnFloor;
	farOnFloor.Translate(0.0f, 0.0f, 9.0f);
	QXMetaRect<float> rect;
	ASSERT_TRUE(seen.GetSectionRect(farOnFloor, rect));
	for (float lift : {0.0f, 1.0f, 5.0f, 9.0f, -5.0f}) {
		QXMetaAffine3D<float> matrix;
		matrix.Translate(0.0f, 0.0f, lift);
		EXPECT_FALSE(fresh->GetSectionRect(matrix, rect)) << lift;
	}
}
