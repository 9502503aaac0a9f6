/*
 * Checks the affine matrix through what it does to points: composition order, the scale, rotation
 * and translation builder, shear, inversion, reading back rotation and stretch, and conversion to
 * and from 4x4. The helpers build simple matrices and return a transformed point, and most
 * expectations use quarter turns that carry one axis onto another. Comparisons allow a small
 * tolerance where sines and cosines are involved, and go byte by byte where two routes must give
 * identical elements.
 */
#include "qx-util/maths/QXMetaAffine3D.h"
#include "qx-util/maths/QXMetaMatrix4x4.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const float HALF_PI = 1.5707964f;

QXMetaAffine3D<float> Translation(float x, float y, float z) {
	QXMetaAffine3D<float> matrix;
	matrix.Translate(x, y, z);
	return matrix;
}

QXMetaAffine3D<float> RotationZ(float radians) {
	QXMetaAffine3D<float> matrix;
	// Unit scale and zero translation leave a pure turn about z; the three angles come after the
	// three scales, in radians.
	matrix.ScRoTr(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, radians, 0.0f, 0.0f, 0.0f);
	return matrix;
}

QXMetaVec3D<float> Apply(const QXMetaAffine3D<float>& matrix, float x, float y, float z) {
	// Transform changes its argument in place, so the helper works on a local point and returns
	// it.
	QXMetaVec3D<float> point(x, y, z);
	matrix.Transform(point);
	return point;
}

void ExpectVec(const QXMetaVec3D<float>& v, float x, float y, float z, float tolerance = 1e-6f) {
	EXPECT_NEAR(v.x, x, tolerance);
	EXPECT_NEAR(v.y, y, tolerance);
	EXPECT_NEAR(v.z, z, tolerance);
}

} // namespace

TEST(MetaAffine3D, MultiplyAppliesFirstArgumentFirst) {
	QXMetaAffine3D<float> translate = Translation(1.0f, 0.0f, 0.0f);
	QXMetaAffine3D<float> rotate = RotationZ(HALF_PI);

	QXMetaAffine3D<float> translateThenRotate;
	translateThenRotate.Multiply(translate, rotate);
	// The origin moves to (1, 0, 0) first, and the quarter turn then carries it to (0, 1, 0).
	ExpectVec(Apply(translateThenRotate, 0.0f, 0.0f, 0.0f), 0.0f, 1.0f, 0.0f);

	QXMetaAffine3D<float> rotateThenTranslate;
	rotateThenTranslate.Multiply(rotate, translate);
	// In the other order the turn leaves the origin alone, so only the move shows.
	ExpectVec(Apply(rotateThenTranslate, 0.0f, 0.0f, 0.0f), 1.0f, 0.0f, 0.0f);
}

TEST(MetaAffine3D, AppendAndPrependComposeInTheirOrder) {
	QXMetaAffine3D<float> matrix;
	matrix.Ident();
	matrix.Append(Translation(1.0f, 2.0f, 3.0f));
	QXMetaAffine3D<float> translation = Translation(1.0f, 2.0f, 3.0f);
	EXPECT_EQ(memcmp(matrix.m, translation.m, sizeof(matrix.m)), 0);

	matrix.Append(RotationZ(HALF_PI));  // translate, then rotate
	// The point (1, 2, 3) turned a quarter about z becomes (-2, 1, 3). Prepending the move to the
	// rotation must give the same result.
	ExpectVec(Apply(matrix, 0.0f, 0.0f, 0.0f), -2.0f, 1.0f, 3.0f);
	QXMetaAffine3D<float> prepended = RotationZ(HALF_PI);
	prepended.Prepend(Translation(1.0f, 2.0f, 3.0f));
	ExpectVec(Apply(prepended, 0.0f, 0.0f, 0.0f), -2.0f, 1.0f, 3.0f);

	QXMetaAffine3D<float> squaredByAppend;
	squaredByAppend.ScRoTr(2.0f, 1.0f, 1.0f, 0.3f, 0.2f, 0.1f, 1.0f, -1.0f, 2.0f);
	QXMetaAffine3D<float> squaredByPrepend = squaredByAppend;
	// The argument is the object being written, so the product has to survive its own source being
	// overwritten. A matrix times itself is the same in either order, which lets the two results
	// be compared.
	squaredByAppend.Append(squaredByAppend);
	squaredByPrepend.Prepend(squaredByPrepend);
	EXPECT_EQ(memcmp(squaredByAppend.m, squaredByPrepend.m, sizeof(squaredByAppend.m)), 0);
}

TEST(MetaAffine3D, ScRoTrScalesThenRotatesXYZThenTranslates) {
	QXMetaAffine3D<float> aboutX;
	aboutX.ScRoTr(1.0f, 1.0f, 1.0f, HALF_PI, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
	ExpectVec(Apply(aboutX, 0.0f, 1.0f, 0.0f), 0.0f, 0.0f, 1.0f);

	QXMetaAffine3D<float> aboutY;
	aboutY.ScRoTr(1.0f, 1.0f, 1.0f, 0.0f, HALF_PI, 0.0f, 0.0f, 0.0f, 0.0f);
	ExpectVec(Apply(aboutY, 0.0f, 0.0f, 1.0f), 1.0f, 0.0f, 0.0f);

	// x is scaled by 2, turned about x (no effect), then about z onto y, then moved
	QXMetaAffine3D<float> full;
	full.ScRoTr(2.0f, 3.0f, 4.0f, HALF_PI, 0.0f, HALF_PI, 10.0f, 20.0f, 30.0f);
	ExpectVec(Apply(full, 1.0f, 0.0f, 0.0f), 10.0f, 22.0f, 30.0f, 1e-5f);
	// y is scaled by 3, turned about x onto z, then left alone by z
	ExpectVec(Apply(full, 0.0f, 1.0f, 0.0f), 10.0f, 20.0f, 33.0f, 1e-5f);

	// Stretch comes back as the original scales although two rotations were applied, and the
	// translation does not affect it.
	ExpectVec(full.GetStretch(), 2.0f, 3.0f, 4.0f, 1e-5f);
	ExpectVec(full.GetTranslation(), 10.0f, 20.0f, 30.0f);
}

TEST(MetaAffine3D, ShearPlacesEachFactor) {
	QXMetaAffine3D<float> shear;
	shear.Shear(2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
	// The first pair of factors sends x into y and z, the second sends y into x and z, and the
	// third sends z into x and y.
	ExpectVec(Apply(shear, 1.0f, 0.0f, 0.0f), 1.0f, 2.0f, 3.0f);
	ExpectVec(Apply(shear, 0.0f, 1.0f, 0.0f), 4.0f, 1.0f, 5.0f);
	ExpectVec(Apply(shear, 0.0f, 0.0f, 1.0f), 6.0f, 7.0f, 1.0f);
}

TEST(MetaAffine3D, InverseUndoesTheTransform) {
	QXMetaAffine3D<float> matrix;
	matrix.ScRoTr(2.0f, 0.5f, 3.0f, 0.4f, -0.7f, 1.1f, 5.0f, -6.0f, 7.0f);
	QXMetaAffine3D<float> inverse;
	ASSERT_TRUE(inverse.Inverse(matrix));
	QXMetaVec3D<float> point = Apply(matrix, 1.0f, 2.0f, 3.0f);
	inverse.Transform(point);
	ExpectVec(point, 1.0f, 2.0f, 3.0f, 1e-5f);
}

TEST(MetaAffine3D, InverseOfSingularMatrixCopiesIt) {
	QXMetaAffine3D<float> flat;
	// A zero y scale flattens space onto a plane, which leaves nothing to invert.
	flat.ScRoTr(1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f);
	// The target starts with other contents, so the comparison proves that a failed inverse
	// overwrites it with the source.
	QXMetaAffine3D<float> target = Translation(9.0f, 9.0f, 9.0f);
	EXPECT_FALSE(target.Inverse(flat));
	EXPECT_EQ(memcmp(target.m, flat.m, sizeof(flat.m)), 0);
}

TEST(MetaAffine3D, TransformsPointsVectorsAndRects) {
	QXMetaAffine3D<float> matrix = RotationZ(HALF_PI);
	matrix.Append(Translation(10.0f, 0.0f, 5.0f));

	QXMetaVec2D<float> point(1.0f, 0.0f);
	matrix.Transform(point);
	EXPECT_NEAR(point.x, 10.0f, 1e-6f);
	EXPECT_NEAR(point.y, 1.0f, 1e-6f);

	QXMetaVec3D<float> vec(1.0f, 0.0f, 2.0f);
	matrix.TransformVec(vec);
	// Only the rotation applies to a vector: z stays 2, where a point would have been lifted to 7.
	ExpectVec(vec, 0.0f, 1.0f, 2.0f);

	QXMetaRect<float> rect;
	rect.Init(0.0f, 0.0f, 2.0f, 1.0f);
	matrix.Transform(rect);
	// The turn maps x to -y and y to x, giving x in [-1, 0] and y in [0, 2]; the move then adds 10
	// to x. The result is the box around the turned corners.
	EXPECT_NEAR(rect.xMin, 9.0f, 1e-6f);
	EXPECT_NEAR(rect.xMax, 10.0f, 1e-6f);
	EXPECT_NEAR(rect.yMin, 0.0f, 1e-6f);
	EXPECT_NEAR(rect.yMax, 2.0f, 1e-6f);
}

TEST(MetaAffine3D, RotHeadingAndStretch) {
	QXMetaAffine3D<float> identity;
	identity.Ident();
	EXPECT_EQ(identity.GetRot(), 90.0f);

	struct Case {
		float degrees;
		float rot;
	};
	// GetRot gives degrees, as 90 minus the turn about z: 135 gives -45 and -60 gives 150.
	const Case cases[] = {{30.0f, 60.0f}, {90.0f, 0.0f}, {135.0f, -45.0f}, {-60.0f, 150.0f}};
	for (const Case& c : cases) {
		EXPECT_NEAR(RotationZ(c.degrees * 0.0174532924f).GetRot(), c.rot, 1e-4f) << c.degrees;
	}

	QXMetaAffine3D<float> stretched;
	stretched.ScRoTr(2.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
	ExpectVec(stretched.GetHeading(), 1.0f, 0.0f, 0.0f);

	QXMetaAffine3D<float> collapsed;
	collapsed.ScRoTr(0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
	// A zero x scale leaves no direction to normalise, and the heading is then a zero vector
	// instead of non-numbers.
	ExpectVec(collapsed.GetHeading(), 0.0f, 0.0f, 0.0f);
}

TEST(MetaAffine3D, ConvertsToAndFromFourByFour) {
	QXMetaAffine3D<float> affine;
	affine.ScRoTr(2.0f, 3.0f, 4.0f, 0.1f, 0.2f, 0.3f, 5.0f, 6.0f, 7.0f);
	QXMetaMatrix4x4<float> matrix;
	matrix.Init(affine);
	// Elements run column by column, so 3, 7, 11 and 15 form the bottom row, and 12 starts the
	// translation.
	EXPECT_EQ(matrix.m[3], 0.0f);
	EXPECT_EQ(matrix.m[7], 0.0f);
	EXPECT_EQ(matrix.m[11], 0.0f);
	EXPECT_EQ(matrix.m[15], 1.0f);
	EXPECT_EQ(matrix.m[12], 5.0f);

	matrix.m[3] = 42.0f;  // the bottom row is dropped on the way back
	QXMetaAffine3D<float> back;
	back.Init(matrix);
	EXPECT_EQ(memcmp(back.m, affine.m, sizeof(affine.m)), 0);
}
