/*
 * Checks how TarnwickGeometryGenerator cuts outlines into triangles and how it turns faces and
 * outline edges into vertex bytes. The tessellation tests look at areas, winding and the corner
 * records that come out. The slab tests let WriteFaceTriangles and WriteSideWalls append to one
 * pair of streams and read the bytes back with ReadVertices. Both streams receive their vertices
 * in the same order, so index i of one matches index i of the other. Colours double as labels that
 * lead from an output corner back to its source.
 */
#include "LegFixtures.h"

#include "game/TarnwickGeometryGenerator.h"
#include "qx-util/streams/QXByteStream.h"
#include "qx-util/color/QXPackedColor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

using ::testing::IsEmpty;

namespace {

using Gen = TarnwickGeometryGenerator;

const uint32_t kSlabRed = QXPackedColor::PackFloatRGBA(1, 0, 0, 1);

// Two streams over blocks of their own, as the generator writes into the
// vertex buffers' streams.
struct SlabBytes {
	// A flat vertex takes 28 bytes and a smooth one 24: both hold position and normal as six
	// floats, and the flat one adds a 4-byte colour.
	explicit SlabBytes(size_t vertices) : flatBytes(vertices * 28), smoothBytes(vertices * 24) {
		// The streams point into the vectors' storage, so the vectors must not be resized, nor the
		// struct copied, once this has run.
		flat.SetBuffer(flatBytes.data(), static_cast<uint32_t>(flatBytes.size()), 0);
		smooth.SetBuffer(smoothBytes.data(), static_cast<uint32_t>(smoothBytes.size()), 0);
	}
	// Reads up to the stream's length, not the block's size, so reserved but unwritten bytes never
	// show up as vertices.
	std::vector<WrittenVertex> Flat() { return ReadVertices(flatBytes.data(), flat.GetLength(), true); }
	std::vector<WrittenVertex> Smooth() { return ReadVertices(smoothBytes.data(), smooth.GetLength(), false); }

	std::vector<uint8_t> flatBytes;
	std::vector<uint8_t> smoothBytes;
	QXByteStream flat;
	QXByteStream smooth;
};

float TriangleArea(const FVertexList& triangle) {
	return SignedArea(triangle);
}

// The areas are signed, so a clockwise triangle would subtract and could hide an overlap. That is
// why the callers check each triangle's sign as well.
float TotalArea(const FPolygonList& triangles) {
	float area = 0;
	for (const FVertexList& triangle : triangles) area += TriangleArea(triangle);
	return area;
}

// Compares with == and no tolerance: a corner that was blended or rounded on its way through the
// tessellator fails.
bool SameRecord(const FVertex& a, const FVertex& b) {
	return a.position.x == b.position.x && a.position.y == b.position.y && a.normal.x == b.normal.x && a.normal.y == b.normal.y &&
		a.color == b.color;
}

// The square with a colour and a distinct normal on each corner.
FVertexList MarkedSquare() {
	FVertexList square = Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
	for (size_t i = 0; i < square.size(); ++i) {
		// The low byte is the corner's index plus one, so 0xFF000003 marks corner 2.
		square[i].color = 0xFF000000u | static_cast<uint32_t>(i + 1);
		// The normal points away from the square's middle along x: +1 for corners 1 and 2 at x =
		// 1, -1 for corners 0 and 3 at x = 0. Its y stays 0, which keeps the slab tests' expected
		// normals short.
		square[i].normal.Init(i == 1 || i == 2 ? 1.0f : -1.0f, 0.0f);
	}
	return square;
}

void ExpectVec(const Vec3& v, float x, float y, float z) {
	EXPECT_NEAR(v.x, x, 1e-5f);
	EXPECT_NEAR(v.y, y, 1e-5f);
	EXPECT_NEAR(v.z, z, 1e-5f);
}

} // namespace

TEST(LegTessellation, ASquareGivesTwoCounterClockwiseTrianglesCopyingItsRecords) {
	const FVertexList square = MarkedSquare();
	FPolygonList triangles;
	ASSERT_TRUE(Gen::TessellatePolygons({square}, triangles));
	ASSERT_EQ(triangles.size(), 2u);
	std::set<uint32_t> used;
	for (const FVertexList& triangle : triangles) {
		ASSERT_EQ(triangle.size(), 3u);
		EXPECT_GT(TriangleArea(triangle), 0) << "counter-clockwise with y up";
		for (const FVertex& corner : triangle) {
			// Undoes the label from MarkedSquare: low byte 3 leads to square[2].
			const FVertex& source = square[(corner.color & 0xFF) - 1];
			EXPECT_TRUE(SameRecord(corner, source));
			used.insert(corner.color);
		}
	}
	// Two triangles have six corners, two of them shared along the diagonal, so all four labels
	// must turn up.
	EXPECT_EQ(used.size(), 4u);

	// No contours count as success with no triangles, not as a failure.
	FPolygonList none;
	EXPECT_TRUE(Gen::TessellatePolygons({}, none));
	EXPECT_THAT(none, IsEmpty());
}

TEST(LegTessellation, ARingsHoleStaysEmpty) {
	// The outer contour runs counter-clockwise and the inner one clockwise.
	const FPolygonList ring {Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), Polygon({{1, 1}, {1, 3}, {3, 3}, {3, 1}})};
	FPolygonList triangles;
	ASSERT_TRUE(Gen::TessellatePolygons(ring, triangles));
	EXPECT_NEAR(TotalArea(triangles), 16 - 4, 1e-4f);
	for (const FVertexList& triangle : triangles) {
		EXPECT_GE(TriangleArea(triangle), 0);
		const float cx = (triangle[0].position.x + triangle[1].position.x + triangle[2].position.x) / 3;
		const float cy = (triangle[0].position.y + triangle[1].position.y + triangle[2].position.y) / 3;
		// A triangle's centroid lies inside it, so a centroid within the inner square means that
		// the triangle covers part of the hole.
		EXPECT_FALSE(cx > 1 && cx < 3 && cy > 1 && cy < 3) << "a triangle in the hole at " << cx << ", " << cy;
	}
}

TEST(LegTessellation, OverlappingContoursGetRecordsAtTheCrossingsWithoutNaN) {
	FVertexList first = Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 0xFF0000FF);
	FVertexList second = Polygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}}, 0xFF00FF00);
	// One normal per contour, at right angles to each other, so a blend of the two can be told
	// from either one.
	for (FVertex& v : first) v.normal.Init(1, 0);
	for (FVertex& v : second) v.normal.Init(0, 1);
	FPolygonList triangles;
	ASSERT_TRUE(Gen::TessellatePolygons({first, second}, triangles));
	// the union: two 2 by 2 squares overlapping by 1 by 1
	EXPECT_NEAR(TotalArea(triangles), 7, 1e-4f);
	bool foundCrossing = false;
	for (const FVertexList& triangle : triangles) {
		EXPECT_GE(TriangleArea(triangle), 0);
		for (const FVertex& corner : triangle) {
			EXPECT_FALSE(std::isnan(corner.normal.x) || std::isnan(corner.normal.y));
			// Normals are blended at a crossing but colours are not: the corner takes the whole
			// colour of one contour.
			EXPECT_TRUE(corner.color == 0xFF0000FF || corner.color == 0xFF00FF00);
			// The first square's right edge x = 2 meets the second's lower edge y = 1, and its
			// upper edge y = 2 meets the second's left edge x = 1.
			const bool crossing = (corner.position.x == 2 && corner.position.y == 1) || (corner.position.x == 1 && corner.position.y == 2);
			if (!crossing) continue;
			foundCrossing = true;
			// the two contributors weigh the same: their normals blend to a unit vector
			EXPECT_NEAR(corner.normal.Length(), 1, 1e-5f);
			EXPECT_NEAR(corner.normal.x, corner.normal.y, 1e-5f);
		}
	}
	// Without this the test would pass even if no corner landed on a crossing and the checks on
	// the blend never ran.
	EXPECT_TRUE(foundCrossing);
}

TEST(LegSlab, ASquareWritesThirtySixVerticesPerBuffer) {
	FPolygonList outline {MarkedSquare()};
	FPolygonList triangles;
	ASSERT_TRUE(Gen::TessellatePolygons(outline, triangles));
	// Each triangle is written once per face, 2 * 3 vertices, and each outline edge becomes a wall
	// of two triangles, also 6. The square gives 6 * 2 + 6 * 4 = 36.
	const size_t vertices = 6 * triangles.size() + 6 * Gen::CountPolygonVertices(outline);
	EXPECT_EQ(vertices, 36u);
	// Room for one vertex more than expected, so a surplus write shows in the lengths below
	// instead of being cut off at the end of the block.
	SlabBytes bytes(vertices + 1);
	Gen::WriteFaceTriangles(bytes.flat, bytes.smooth, triangles, Gen::HAND_RIGHT, -1, -1, true);
	Gen::WriteFaceTriangles(bytes.flat, bytes.smooth, triangles, Gen::HAND_RIGHT, 1, -1, false);
	Gen::WriteSideWalls(bytes.flat, bytes.smooth, outline, Gen::HAND_RIGHT, 0, 1);
	// 36 * 28 = 1008 bytes flat, and 36 * 24 = 864 smooth.
	EXPECT_EQ(bytes.flat.GetLength(), 1008u);
	EXPECT_EQ(bytes.smooth.GetLength(), 864u);
}

TEST(LegSlab, FaceOrderAndPlacementFollowTheHand) {
	FVertexList triangle = Polygon({{1, 2}, {3, 2}, {3, 5}});
	// Here the colour is the corner's index itself, so the colours read back spell the order of
	// writing.
	for (size_t i = 0; i < 3; ++i) triangle[i].color = static_cast<uint32_t>(i);
	triangle[0].normal.Init(1, 0);
	const float d = 10, s = 0.5f;
	// The back face is reversed for each hand, the front for all but the right one. Hand 2 is
	// neither constant: it takes the left hand's winding but the right hand's placement, with
	// depth on y.
	const struct {
		uint32_t hand;
		std::vector<uint32_t> front, back;  // corner order by colour
		bool left;
	} cases[] = {
		{Gen::HAND_RIGHT, {0, 1, 2}, {2, 1, 0}, false},
		{Gen::HAND_LEFT, {2, 1, 0}, {2, 1, 0}, true},
		{2, {2, 1, 0}, {2, 1, 0}, false},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.hand);
		SlabBytes bytes(6);
		Gen::WriteFaceTriangles(bytes.flat, bytes.smooth, {triangle}, test.hand, d - s, -1, true);
		// Both faces are given -1, so the expected normals show that the direction comes from this
		// argument and not from the front flag.
		Gen::WriteFaceTriangles(bytes.flat, bytes.smooth, {triangle}, test.hand, d + s, -1, false);
		const std::vector<WrittenVertex> flat = bytes.Flat();
		const std::vector<WrittenVertex> smooth = bytes.Smooth();
		ASSERT_EQ(flat.size(), 6u);
		ASSERT_EQ(smooth.size(), 6u);
		for (size_t i = 0; i < 6; ++i) {
			const bool front = i < 3;
			const uint32_t corner = (front ? test.front : test.back)[i % 3];
			EXPECT_EQ(flat[i].color, corner);
			const FVertex& source = triangle[corner];
			const float depth = front ? d - s : d + s;
			const Vec3& p = flat[i].position;
			if (test.left) {
				ExpectVec(p, depth, source.position.x, source.position.y);
				ExpectVec(flat[i].normal, -1, 0, 0);
			} else {
				ExpectVec(p, source.position.x, depth, source.position.y);
				ExpectVec(flat[i].normal, 0, -1, 0);
			}
			ExpectVec(smooth[i].position, p.x, p.y, p.z);
		}
		// corner 0's outline normal (1, 0) leans its smooth normal off the face normal
		const float h = std::sqrt(0.5f);
		for (size_t i = 0; i < 6; ++i) {
			// Smooth records carry no colour, so the flat record at the same index tells which
			// corner this is.
			if (flat[i].color != 0) continue;
			if (test.left) ExpectVec(smooth[i].normal, -h, h, 0);
			else ExpectVec(smooth[i].normal, h, -h, 0);
		}
	}
}

TEST(LegSlab, SideWallsSpanBothDepthsInTheEdgesFirstColour) {
	FPolygonList outline {MarkedSquare()};
	const float d = 3, s = 0.25f;
	for (uint32_t hand : {Gen::HAND_LEFT, Gen::HAND_RIGHT}) {
		SCOPED_TRACE(hand);
		SlabBytes bytes(24);
		Gen::WriteSideWalls(bytes.flat, bytes.smooth, outline, hand, d, s);
		const std::vector<WrittenVertex> flat = bytes.Flat();
		const std::vector<WrittenVertex> smooth = bytes.Smooth();
		ASSERT_EQ(flat.size(), 24u);
		for (size_t edge = 0; edge < 4; ++edge) {
			const FVertex& cur = outline[0][edge];
			// The outline is closed: edge 3 runs from corner 3 back to corner 0.
			const FVertex& next = outline[0][(edge + 1) % 4];
			for (size_t k = 0; k < 6; ++k) {
				const WrittenVertex& vertex = flat[edge * 6 + k];
				EXPECT_EQ(vertex.color, cur.color);
				// corners 0, 3 and 4 of the six lie on next, the others on cur
				const bool onNext = k == 0 || k == 3 || k == 4;
				const FVertex& source = onNext ? next : cur;
				const float depth = hand == Gen::HAND_LEFT ? vertex.position.x : vertex.position.y;
				// Exact comparison works because 3 - 0.25 and 3 + 0.25 have no rounding error in a
				// float.
				EXPECT_TRUE(depth == d - s || depth == d + s);
				// The smooth normal leans outwards at both rims, towards -1 at the near depth and
				// +1 at the far one, while the flat normal has no depth part.
				const float sign = depth == d - s ? -1.0f : 1.0f;
				const float h = std::sqrt(0.5f);
				if (hand == Gen::HAND_LEFT) {
					ExpectVec(vertex.position, depth, source.position.x, source.position.y);
					ExpectVec(vertex.normal, 0, source.normal.x, 0);
					ExpectVec(smooth[edge * 6 + k].normal, sign * h, source.normal.x * h, 0);
				} else {
					ExpectVec(vertex.position, source.position.x, depth, source.position.y);
					ExpectVec(vertex.normal, source.normal.x, 0, 0);
					ExpectVec(smooth[edge * 6 + k].normal, source.normal.x * h, sign * h, 0);
				}
			}
			// the first triangle starts at next, front depth for the left hand, back for the right
			const float first = hand == Gen::HAND_LEFT ? flat[edge * 6].position.x : flat[edge * 6].position.y;
			EXPECT_EQ(first, hand == Gen::HAND_LEFT ? d - s : d + s);
		}
	}
}

// With size 0 both rims of a wall fall on d - 0 = d + 0, and the faces are handed d directly, so
// the slab collapses into one plane without any drift.
TEST(LegSlab, SizeZeroPutsEveryVertexAtTheCentreDepth) {
	FPolygonList outline {MarkedSquare()};
	FPolygonList triangles;
	ASSERT_TRUE(Gen::TessellatePolygons(outline, triangles));
	SlabBytes bytes(36);
	const float d = 7;
	Gen::WriteFaceTriangles(bytes.flat, bytes.smooth, triangles, Gen::HAND_RIGHT, d, -1, true);
	Gen::WriteFaceTriangles(bytes.flat, bytes.smooth, triangles, Gen::HAND_RIGHT, d, -1, false);
	Gen::WriteSideWalls(bytes.flat, bytes.smooth, outline, Gen::HAND_RIGHT, d, 0);
	for (const WrittenVertex& vertex : bytes.Flat()) EXPECT_EQ(vertex.position.y, d);
}

TEST(LegSlab, WritesStopAtTheReservedBytes) {
	SlabBytes bytes(0);
	std::vector<uint8_t> small(30);
	// Redirects the flat stream to a block of 30 bytes: one whole vertex of 28 and 2 bytes of the
	// next. The limit therefore cuts inside a record. bytes.Flat() still reads the empty flatBytes
	// and is of no use here.
	bytes.flat.SetBuffer(small.data(), 30, 0);
	Gen::WriteSideWalls(bytes.flat, bytes.smooth, {MarkedSquare()}, Gen::HAND_RIGHT, 0, 1);
	EXPECT_EQ(bytes.flat.GetLength(), 30u);
	EXPECT_EQ(bytes.smooth.GetLength(), 0u);
}
