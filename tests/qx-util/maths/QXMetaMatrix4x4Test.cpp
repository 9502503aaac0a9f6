/*
 * Checks the 4x4 matrix: its builders, projection with the divide by w, composition order,
 * inversion, comparison and the transform overloads. Elements are stored column by column, so
 * index 12 to 14 hold the translation and 3, 7, 11 and 15 form the bottom row. The camera looks
 * down negative z, which is why visible points have negative z here.
 */
#include "qx-util/maths/QXMetaMatrix4x4.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

QXMetaMatrix4x4<float> Perspective(float xScale, float yScale, float zNear, float zFar) {
	QXMetaMatrix4x4<float> matrix;
	matrix.Perspective(xScale, yScale, zNear, zFar);
	return matrix;
}

} // namespace

TEST(MetaMatrix4x4, BuildersFillColumnMajorElements) {
	QXMetaMatrix4x4<float> ortho;
	ortho.Ortho(2.0f, 3.0f, 1.0f, 11.0f);
	// With near 1 and far 11, the z scale is -2 / 10 = -0.2 and the z offset is -(11 + 1) / 10 =
	// -1.2.
	const float expectedOrtho[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, -0.2f, 0, 0, 0, -1.2f, 1};
	for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(ortho.m[i], expectedOrtho[i]) << i;

	QXMetaMatrix4x4<float> perspective = Perspective(2.0f, 3.0f, 1.0f, 3.0f);
	// With near 1 and far 3, the z terms are -(3 + 1) / 2 = -2 and -2 * 3 * 1 / 2 = -3. The -1 at
	// index 11 makes w equal to -z.
	const float expectedPerspective[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
	for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(perspective.m[i], expectedPerspective[i]) << i;

	QXMetaMatrix4x4<float> rotate;
	rotate.RotateZ(1.5707964f);
	QXMetaVec2D<float> axis(1.0f, 0.0f);
	rotate.Transform(axis);
	EXPECT_NEAR(axis.x, 0.0f, 1e-6f);
	EXPECT_NEAR(axis.y, 1.0f, 1e-6f);
	EXPECT_EQ(rotate.m[QXMetaMatrix4x4<float>::C3_R3], 1.0f);

	QXMetaMatrix4x4<float> move;
	move.Translate(1.0f, 2.0f, 3.0f);
	QXMetaVec3D<float> translation(0.0f, 0.0f, 0.0f);
	move.GetTranslation(translation);
	EXPECT_EQ(translation.x, 1.0f);
	EXPECT_EQ(translation.y, 2.0f);
	EXPECT_EQ(translation.z, 3.0f);

	QXMetaMatrix4x4<float> scale;
	scale.Scale(2.0f, 3.0f, 4.0f);
	QXMetaVec3D<float> stretch = scale.GetStretch();
	EXPECT_EQ(stretch.x, 2.0f);
	EXPECT_EQ(stretch.y, 3.0f);
	EXPECT_EQ(stretch.z, 4.0f);
}

TEST(MetaMatrix4x4, ProjectMapsNearAndFarToClipBounds) {
	QXMetaMatrix4x4<float> perspective = Perspective(1.0f, 1.0f, 1.0f, 100.0f);
	struct Case {
		float z;
		float projectedZ;
	};
	const Case cases[] = {{-1.0f, -1.0f}, {-100.0f, 1.0f}};
	for (const Case& c : cases) {
		QXMetaVec3D<float> point(0.5f, -0.5f, c.z);
		perspective.Project(point);
		EXPECT_NEAR(point.z, c.projectedZ, 1e-6f) << c.z;
		// Dividing by w = -z shrinks x with depth: 0.5 stays 0.5 at the near plane and becomes
		// 0.005 at the far one.
		EXPECT_NEAR(point.x, 0.5f / -c.z, 1e-6f);
	}

	QXMetaVec4D<float> vec(2.0f, 0.0f, -2.0f, 1.0f);
	perspective.Project(vec);
	// Here w is 2, so x becomes 2 / 2, and w itself is divided down to 1.
	EXPECT_FLOAT_EQ(vec.x, 1.0f);
	EXPECT_EQ(vec.w, 1.0f);
}

TEST(MetaMatrix4x4, MultiplyAppendPrependOrder) {
	QXMetaMatrix4x4<float> translate;
	translate.Translate(1.0f, 0.0f, 0.0f);
	QXMetaMatrix4x4<float> rotate;
	rotate.RotateZ(1.5707964f);

	QXMetaMatrix4x4<float> product;
	product.Multiply(translate, rotate);
	QXMetaVec3D<float> origin(0.0f, 0.0f, 0.0f);
	product.Transform(origin);
	EXPECT_NEAR(origin.x, 0.0f, 1e-6f);
	// The first argument acts first: the origin moves to (1, 0, 0), then turns onto the y axis.
	EXPECT_NEAR(origin.y, 1.0f, 1e-6f);

	QXMetaMatrix4x4<float> appended = translate;
	appended.Append(rotate);
	EXPECT_TRUE(appended.IsSame(product));

	QXMetaMatrix4x4<float> prepended = rotate;
	prepended.Prepend(translate);
	EXPECT_TRUE(prepended.IsSame(product));

	QXMetaMatrix4x4<float> selfAppend = Perspective(1.0f, 2.0f, 1.0f, 10.0f);
	QXMetaMatrix4x4<float> selfPrepend = selfAppend;
	// Source and destination are the same matrix, so elements must not be overwritten while they
	// are still needed. Both self products are the same square and have to match exactly.
	selfAppend.Append(selfAppend);
	selfPrepend.Prepend(selfPrepend);
	EXPECT_TRUE(selfAppend.IsSame(selfPrepend));
}

TEST(MetaMatrix4x4, InverseRoundTripsAndRefusesSingularMatrices) {
	QXMetaMatrix4x4<float> perspective = Perspective(1.5f, 2.0f, 1.0f, 100.0f);
	QXMetaMatrix4x4<float> inverse;
	ASSERT_TRUE(inverse.Inverse(perspective));
	QXMetaMatrix4x4<float> product;
	product.Multiply(perspective, inverse);
	// Indices 0, 5, 10 and 15 are the diagonal, where the identity has its ones.
	for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;

	QXMetaMatrix4x4<float> singular;
	singular.Scale(1.0f, 0.0f, 1.0f);
	QXMetaMatrix4x4<float> target;
	target.Translate(5.0f, 5.0f, 5.0f);
	EXPECT_FALSE(target.Inverse(singular));
	// A failed inverse still writes the target: it ends up as a copy of the singular source, not
	// with its old translation.
	EXPECT_TRUE(target.IsSame(singular));

	QXMetaMatrix4x4<float> inPlace = singular;
	EXPECT_FALSE(inPlace.Inverse());
	EXPECT_TRUE(inPlace.IsSame(singular));

	QXMetaMatrix4x4<float> invertible = perspective;
	EXPECT_TRUE(invertible.Inverse());
	// Inverting in place has to give the same bytes as inverting into a separate matrix.
	EXPECT_TRUE(invertible.IsSame(inverse));
}

TEST(MetaMatrix4x4, IdentityAndSamenessAreExact) {
	QXMetaMatrix4x4<float> matrix;
	matrix.Ident();
	EXPECT_TRUE(matrix.IsIdent());
	QXMetaMatrix4x4<float> negativeZero = matrix;
	negativeZero.m[1] = -0.0f;
	EXPECT_TRUE(negativeZero.IsIdent());  // -0 equals 0 as a number...
	EXPECT_FALSE(negativeZero.IsSame(matrix));  // ...but not byte for byte
	// IsIdent has no tolerance, so even a tiny translation counts as a difference.
	matrix.m[14] = 1e-7f;
	EXPECT_FALSE(matrix.IsIdent());
}

TEST(MetaMatrix4x4, TransformsVariants) {
	QXMetaMatrix4x4<float> matrix;
	matrix.Scale(2.0f, 3.0f, 4.0f);
	matrix.m[QXMetaMatrix4x4<float>::C3_R0] = 1.0f;
	// This bottom row entry feeds x into w, which separates overloads that carry w from those that
	// do not.
	matrix.m[QXMetaMatrix4x4<float>::C0_R3] = 0.5f;

	QXMetaVec4D<float> vec(1.0f, 1.0f, 1.0f, 1.0f);
	matrix.Transform(vec);
	EXPECT_EQ(vec.x, 3.0f);
	EXPECT_EQ(vec.y, 3.0f);
	EXPECT_EQ(vec.z, 4.0f);
	// w is 0.5 * 1 + 1 = 1.5, while x is 2 * 1 + 1 = 3. Transform leaves the result undivided.
	EXPECT_EQ(vec.w, 1.5f);

	QXMetaVec2D<float> direction(1.0f, 1.0f);
	matrix.TransformVec(direction);  // no translation
	EXPECT_EQ(direction.x, 2.0f);
	EXPECT_EQ(direction.y, 3.0f);

	QXMetaVec2D<float> quad[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
	matrix.TransformQuad(quad);
	// The 2D corner (1, 1) gets the translation but no divide: with w at 1.5, dividing would have
	// given 2 instead of 3.
	EXPECT_EQ(quad[2].x, 3.0f);
	EXPECT_EQ(quad[2].y, 3.0f);

	QXMetaVec4D<float> quad4[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
	matrix.TransformQuad(quad4);
	EXPECT_EQ(quad4[1].w, 1.5f);

	QXMetaMatrix4x4<float> flip;
	flip.Scale(-1.0f, 1.0f, 1.0f);
	QXMetaRect<float> rect;
	rect.Init(1.0f, 2.0f, 3.0f, 4.0f);
	flip.Transform(rect);
	// Mirroring turns x = 1 and 3 into -1 and -3, so the edges must be sorted again to keep xMin
	// below xMax.
	EXPECT_EQ(rect.xMin, -3.0f);
	EXPECT_EQ(rect.xMax, -1.0f);
	EXPECT_EQ(rect.yMin, 2.0f);
	EXPECT_EQ(rect.yMax, 4.0f);
}
