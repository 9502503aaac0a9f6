/*
 * Checks the rectangle template for float and int: construction, growing, overlap, clipping,
 * moving into bounds, fitting by aspect ratio and crossing with a line. In the clipping and
 * fitting tests the object called is the bounds, and the rectangle passed in is both the input and
 * the result. The helpers take corners as x0, y0, x1, y1, which differs from the order of the
 * fields in memory. Tables of cases cover both the ordinary path and empty or zero-sized input.
 */
#include "qx-util/maths/QXMetaRect.h"

#include <gtest/gtest.h>

namespace {

QXMetaRect<float> MakeRect(float x0, float y0, float x1, float y1) {
	QXMetaRect<float> rect;
	rect.Init(x0, y0, x1, y1);
	return rect;
}

void ExpectRect(const QXMetaRect<float>& rect, float xMin, float yMin, float xMax, float yMax) {
	EXPECT_FLOAT_EQ(rect.xMin, xMin);
	EXPECT_FLOAT_EQ(rect.yMin, yMin);
	EXPECT_FLOAT_EQ(rect.xMax, xMax);
	EXPECT_FLOAT_EQ(rect.yMax, yMax);
}

struct Box4 {
	float xMin, yMin, xMax, yMax;
};

} // namespace

TEST(MetaRect, InitKeepsOrderAndBlessNormalises) {
	QXMetaRect<float> rect = MakeRect(1.0f, 2.0f, 3.0f, 4.0f);
	// Reading the fields through a pointer to the first pins their layout, which code treating the
	// rectangle as four floats in a row would rely on.
	const float* fields = &rect.xMin;
	EXPECT_EQ(fields[0], 1.0f);  // memory order is xMin, xMax, yMin, yMax
	EXPECT_EQ(fields[1], 3.0f);
	EXPECT_EQ(fields[2], 2.0f);
	EXPECT_EQ(fields[3], 4.0f);

	QXMetaRect<float> flipped = MakeRect(3.0f, 4.0f, 1.0f, 2.0f);
	EXPECT_TRUE(flipped.IsXFlipped());
	EXPECT_TRUE(flipped.IsYFlipped());
	// Init keeps the reversed corners, yet Width is still the positive 2. Bless then swaps them
	// into order.
	EXPECT_EQ(flipped.Width(), 2.0f);
	flipped.Bless();
	EXPECT_FALSE(flipped.IsXFlipped());
	ExpectRect(flipped, 1.0f, 2.0f, 3.0f, 4.0f);
}

TEST(MetaRect, GrowByPointsAndRects) {
	QXMetaRect<float> rect = MakeRect(0.0f, 0.0f, 10.0f, 10.0f);
	rect.Grow(QXMetaVec2D<float>(5.0f, 5.0f));
	ExpectRect(rect, 0.0f, 0.0f, 10.0f, 10.0f);

	QXMetaRect<float> single;
	// Starting from one point gives a rectangle of no size at (2, 3), with z ignored. Growing it
	// to (1, 1) makes that point the opposite corner.
	single.Init(QXMetaVec3D<float>(2.0f, 3.0f, 9.0f));
	single.Grow(QXMetaVec2D<float>(1.0f, 1.0f));
	ExpectRect(single, 1.0f, 1.0f, 2.0f, 3.0f);

	rect.Grow(MakeRect(-5.0f, 2.0f, 3.0f, 20.0f));
	// Each side takes the outer of the two values, so the result covers both rectangles: x from -5
	// to 10 and y from 0 to 20.
	ExpectRect(rect, -5.0f, 0.0f, 10.0f, 20.0f);
}

TEST(MetaRect, EdgesCountForContainsOverlapAndIntersect) {
	QXMetaRect<float> left = MakeRect(0.0f, 0.0f, 10.0f, 10.0f);
	QXMetaRect<float> right = MakeRect(10.0f, 5.0f, 20.0f, 15.0f);

	for (const QXMetaVec2D<float>& edge : {QXMetaVec2D<float>(0.0f, 5.0f), QXMetaVec2D<float>(10.0f, 5.0f),
			QXMetaVec2D<float>(5.0f, 0.0f), QXMetaVec2D<float>(5.0f, 10.0f)}) {
		EXPECT_TRUE(left.Contains(edge));
	}
	EXPECT_FALSE(left.Contains(QXMetaVec2D<float>(10.5f, 5.0f)));

	EXPECT_TRUE(left.Overlap(right));
	QXMetaRect<float> shared;
	ASSERT_TRUE(left.Intersect(right, shared));
	// The rectangles meet only along x = 10, which still counts as an overlap and yields a strip
	// of no width.
	ExpectRect(shared, 10.0f, 5.0f, 10.0f, 10.0f);

	QXMetaRect<float> apart = MakeRect(11.0f, 0.0f, 12.0f, 1.0f);
	// Recognisable contents show that a failed Intersect leaves its output alone.
	QXMetaRect<float> untouched = MakeRect(7.0f, 7.0f, 7.0f, 7.0f);
	EXPECT_FALSE(left.Overlap(apart));
	EXPECT_FALSE(left.Intersect(apart, untouched));
	ExpectRect(untouched, 7.0f, 7.0f, 7.0f, 7.0f);
}

TEST(MetaRect, IntRectangleIntersects) {
	QXMetaRect<int> a;
	a.Init(0, 0, 4, 4);
	QXMetaRect<int> b;
	b.Init(2, 3, 8, 9);
	QXMetaRect<int> out;
	ASSERT_TRUE(a.Intersect(b, out));
	EXPECT_EQ(out.xMin, 2);
	EXPECT_EQ(out.xMax, 4);
	EXPECT_EQ(out.yMin, 3);
	EXPECT_EQ(out.yMax, 4);
	EXPECT_EQ(b.Area(), 36);
}

// Integer division would make these templates' aspect 0: a divide by zero
// (SIGFPE) or a rectangle of no width.
TEST(MetaRect, IntRectangleFitsByItsTrueAspect) {
	struct Case {
		bool fitOutside;
		int bounds[4];
		int rect[4];
		int expected[4];
	};
	// The second row has aspect 20 / 200 = 0.1, so height 50 gives width 5; centred on x = 10 that
	// is 7.5 to 12.5, stored as 7 to 12. In the last row, width 100 would give a height of only
	// 200, so height 400 decides and the width becomes 200, centred on 50.
	const Case cases[] = {
		{ false, { 0, 0, 50, 100 }, { 0, 0, 100, 400 }, { 25, 0, 50, 100 } },    // both narrower than tall
		{ false, { 0, 0, 100, 50 }, { 0, 0, 20, 200 }, { 7, 0, 12, 50 } },       // 5 wide, not 0
		{ true, { 0, 0, 100, 100 }, { 0, 0, 1, 2 }, { 0, -50, 100, 150 } },
		{ true, { 0, 0, 200, 100 }, { 0, 0, 1, 3 }, { 0, -250, 200, 350 } },
		{ true, { 0, 0, 100, 400 }, { 0, 0, 1, 2 }, { -50, 0, 150, 400 } },     // height decides
	};
	for (const Case& c : cases) {
		QXMetaRect<int> bounds;
		bounds.Init(c.bounds[0], c.bounds[1], c.bounds[2], c.bounds[3]);
		QXMetaRect<int> rect;
		rect.Init(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
		if (c.fitOutside) {
			bounds.FitOutside(rect);
		} else {
			bounds.ConstrainWithAspect(rect);
		}
		SCOPED_TRACE(testing::Message() << (c.fitOutside ? "FitOutside" : "ConstrainWithAspect") << " of a "
			<< c.rect[2] << " x " << c.rect[3] << " template");
		EXPECT_EQ(rect.xMin, c.expected[0]);
		EXPECT_EQ(rect.yMin, c.expected[1]);
		EXPECT_EQ(rect.xMax, c.expected[2]);
		EXPECT_EQ(rect.yMax, c.expected[3]);
	}

	// a template of no height has aspect 0: the fitted height is unbounded
	QXMetaRect<int> bounds;
	bounds.Init(0, 0, 200, 100);
	QXMetaRect<int> flat;
	flat.Init(0, 0, 4, 0);
	bounds.FitOutside(flat);
	EXPECT_EQ(flat.xMin, 0);
	EXPECT_EQ(flat.xMax, 200);
	// The sides are only checked to be very far out, since no exact value is promised for an
	// unbounded height.
	EXPECT_LT(flat.yMin, -1000000);
	EXPECT_GT(flat.yMax, 1000000);
}

TEST(MetaRect, MeasuresAndMoves) {
	QXMetaRect<float> rect = MakeRect(0.0f, 0.0f, 4.0f, 2.0f);
	EXPECT_EQ(rect.Aspect(), 2.0f);
	EXPECT_EQ(rect.Area(), 8.0f);
	// No height means the ratio cannot be formed, and Aspect reports 0 instead of dividing by
	// zero.
	EXPECT_EQ(MakeRect(0.0f, 3.0f, 4.0f, 3.0f).Aspect(), 0.0f);

	QXMetaVec3D<float> center(9.0f, 9.0f, 9.0f);
	rect.GetCenter(center);
	EXPECT_EQ(center.x, 2.0f);
	EXPECT_EQ(center.y, 1.0f);
	// The centre of a flat rectangle has z = 0, so the 9 given beforehand must be overwritten.
	EXPECT_EQ(center.z, 0.0f);

	rect.Offset(1.0f, -1.0f);
	rect.Scale(2.0f, 3.0f);
	rect.Inflate(1.0f);
	// Offset gives (1, -1) to (5, 1), Scale multiplies the coordinates to (2, -3) and (10, 3), and
	// Inflate pushes each side out by 1. Scaling works from the origin, not the centre, so the
	// order matters.
	ExpectRect(rect, 1.0f, -4.0f, 11.0f, 4.0f);
}

TEST(MetaRect, ClipClampsEachValueIntoBounds) {
	QXMetaRect<float> bounds = MakeRect(0.0f, 0.0f, 10.0f, 10.0f);
	QXMetaRect<float> rect = MakeRect(-5.0f, 3.0f, 15.0f, 20.0f);
	bounds.Clip(rect);
	// Only sides beyond the bounds move; yMin is already inside and stays 3. Unlike Constrain,
	// this changes the size.
	ExpectRect(rect, 0.0f, 3.0f, 10.0f, 10.0f);
}

TEST(MetaRect, ConstrainMovesWithoutResizing) {
	struct Case {
		Box4 rect;
		Box4 expected;
	};
	// In the third row the width 40 cannot fit into 20, so x is centred on 10 and runs from -10 to
	// 30, while y already fits and stays. The axes are handled separately.
	const Case cases[] = {
		{{15, 15, 25, 25}, {10, 10, 20, 20}},   // pushed back from the far sides
		{{-5, 2, 5, 12}, {0, 2, 10, 12}},       // pushed right
		{{0, 5, 40, 10}, {-10, 5, 30, 10}},     // wider than the bounds: centred
		{{2, 2, 8, 8}, {2, 2, 8, 8}},           // already inside
	};
	QXMetaRect<float> bounds = MakeRect(0.0f, 0.0f, 20.0f, 20.0f);
	for (const Case& c : cases) {
		QXMetaRect<float> rect = MakeRect(c.rect.xMin, c.rect.yMin, c.rect.xMax, c.rect.yMax);
		bounds.Constrain(rect);
		// The trace adds the row's first value to a failure message, since the checks run inside a
		// shared helper.
		SCOPED_TRACE(c.rect.xMin);
		ExpectRect(rect, c.expected.xMin, c.expected.yMin, c.expected.xMax, c.expected.yMax);
	}
}

TEST(MetaRect, ConstrainWithAspectShrinksToFit) {
	struct Case {
		Box4 bounds;
		Box4 rect;
		Box4 expected;
	};
	// In the first row a square is cut to the bounds' height of 50. Its centre at 100 would put x
	// at 75 to 125, so it is shifted to 50 to 100. In the second, width 50 at aspect 4 gives
	// height 12.5, kept around the old centre y = 35.
	const Case cases[] = {
		{{0, 0, 100, 50}, {0, 0, 200, 200}, {50, 0, 100, 50}},           // taller: fit height, shift left
		{{0, 0, 50, 100}, {10, 10, 210, 60}, {0, 28.75f, 50, 41.25f}},   // wider: fit width, keep centre
		{{0, 0, 100, 100}, {90, 90, 110, 110}, {80, 80, 100, 100}},      // fits: constrained only
		{{5, 5, 5, 50}, {0, 0, 10, 10}, {0, 0, 0, 0}},                   // empty bounds
	};
	for (const Case& c : cases) {
		QXMetaRect<float> bounds = MakeRect(c.bounds.xMin, c.bounds.yMin, c.bounds.xMax, c.bounds.yMax);
		QXMetaRect<float> rect = MakeRect(c.rect.xMin, c.rect.yMin, c.rect.xMax, c.rect.yMax);
		bounds.ConstrainWithAspect(rect);
		SCOPED_TRACE(c.rect.xMax);
		ExpectRect(rect, c.expected.xMin, c.expected.yMin, c.expected.xMax, c.expected.yMax);
	}
}

TEST(MetaRect, FitOutsideCoversBoundsWithTemplateAspect) {
	struct Case {
		Box4 bounds;
		Box4 aspectTemplate;
		Box4 expected;
	};
	// The template supplies only the aspect; position comes from the centre of the bounds. In the
	// second row, width 200 at aspect 4 would be just 50 high, so height 100 decides and x spans
	// 400 around 100. Bounds with neither width nor height give an all-zero rectangle.
	const Case cases[] = {
		{{0, 0, 200, 100}, {0, 0, 1, 1}, {0, -50, 200, 150}},
		{{0, 0, 200, 100}, {0, 0, 4, 1}, {-100, 0, 300, 100}},
		{{5, 0, 5, 100}, {0, 0, 2, 1}, {-95, 0, 105, 100}},     // zero width: height decides
		{{0, 5, 8, 5}, {0, 0, 2, 1}, {0, 3, 8, 7}},              // zero height: width decides
		{{3, 3, 3, 3}, {0, 0, 2, 1}, {0, 0, 0, 0}},
	};
	for (const Case& c : cases) {
		QXMetaRect<float> bounds = MakeRect(c.bounds.xMin, c.bounds.yMin, c.bounds.xMax, c.bounds.yMax);
		QXMetaRect<float> rect = MakeRect(c.aspectTemplate.xMin, c.aspectTemplate.yMin, c.aspectTemplate.xMax, c.aspectTemplate.yMax);
		bounds.FitOutside(rect);
		SCOPED_TRACE(c.bounds.xMax);
		ExpectRect(rect, c.expected.xMin, c.expected.yMin, c.expected.xMax, c.expected.yMax);
	}
}

TEST(MetaRect, GetIntersectionFindsBorderCrossings) {
	struct Case {
		float px, py, dx, dy;
		bool hit;
		float x1, y1, x2, y2;
	};
	// The line runs both ways through the point, so starting inside still gives two crossings.
	// Their order does not follow the direction: the vertical row points to -y, which reaches y =
	// 1 first, yet y = -1 is returned first. In the steep row y = 4x, so y = 1 is met at x = 0.25.
	const Case cases[] = {
		{0, 0, 1, 1, true, -1, -1, 1, 1},          // through two corners
		{0, 0, 0, 0, false, 0, 0, 0, 0},            // no direction
		{0, 0.5f, 1, 0, true, -1, 0.5f, 1, 0.5f},   // horizontal
		{0, 2, 1, 0, false, 0, 0, 0, 0},            // horizontal, outside
		{0.5f, 0, 0, -1, true, 0.5f, -1, 0.5f, 1},  // vertical
		{0, 0, 1, 4, true, -0.25f, -1, 0.25f, 1},   // steep: crosses top and bottom
		{0, 5, 1, 1, false, 0, 0, 0, 0},            // misses
	};
	QXMetaRect<float> rect = MakeRect(-1.0f, -1.0f, 1.0f, 1.0f);
	for (const Case& c : cases) {
		QXMetaVec2D<float> out1(0.0f, 0.0f);
		QXMetaVec2D<float> out2(0.0f, 0.0f);
		SCOPED_TRACE(testing::Message() << "through (" << c.px << ", " << c.py << ") along (" << c.dx << ", " << c.dy << ")");
		ASSERT_EQ(rect.GetIntersection(QXMetaVec2D<float>(c.px, c.py), QXMetaVec2D<float>(c.dx, c.dy), out1, out2), c.hit);
		// On a miss only the return value is checked, and the output points are left unexamined.
		if (!c.hit) continue;
		EXPECT_FLOAT_EQ(out1.x, c.x1);
		EXPECT_FLOAT_EQ(out1.y, c.y1);
		EXPECT_FLOAT_EQ(out2.x, c.x2);
		EXPECT_FLOAT_EQ(out2.y, c.y2);
	}
}
