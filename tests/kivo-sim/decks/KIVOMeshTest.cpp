#include "kivo-sim/decks/DeckDrawFixtures.h"
#include "kivo-sim/decks/KIVOMesh.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// x, y, z of min then max, to the nearest thousandth: the vertex buffer's
// box is a hair deeper than its vertices
std::vector<float> MeshCorners(const QXBox& box) {
	std::vector<float> corners = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
	for (float& corner : corners) corner = std::round(corner * 1000) / 1000 + 0.0f;
	return corners;
}

// "vb" holds six vertices (i, -i) for i = 1 to 6; "m" is a new mesh.
class MeshTest : public RenderTest {
protected:
	void SetUp() override {
		RenderTest::SetUp();
		ASSERT_EQ(Run("vb = KIVOVertexBuffer.new()\n"
					  "vb:setFormat(KIVOVertexFormatMgr.getFormat(KIVOVertexFormatMgr.XYZWUVC))\n"
					  "vb:reserveVerts(6)\n"
					  "for i = 1, 6 do vb:writeFloat(i, -i, 0, 1, 0, 0) vb:writeColor32(1, 1, 1, 1) end\n"
					  "vb:bless()\n"
					  "m = KIVOMesh.new()\n"),
			0);
		mMesh = GlobalObject<KIVOMesh>("m");
		ASSERT_NE(mMesh, nullptr);
	}

	// The draw calls GL got for the index: function name, then its arguments.
	std::vector<std::string> DrawCalls(uint32_t index, float xOff = 0, float xScale = 1) {
		QGLCallRecorder recorder;
		mMesh->Draw(index, nullptr, xOff, 0, 0, xScale, 1, 1);
		std::vector<std::string> calls;
		for (const QGLCall& call : recorder.Calls()) {
			if (call.mFunction != "qglDrawArrays" && call.mFunction != "qglDrawElements") continue;
			std::string text = call.mFunction;
			for (double arg : call.mArgs) text += " " + std::to_string(static_cast<long long>(arg));
			calls.push_back(text);
		}
		return calls;
	}

	KIVOMesh* mMesh = nullptr;
};

} // namespace

TEST_F(MeshTest, OneDrawCallOfTheWholeBufferInVertexOrderOrByIndex) {
	EXPECT_EQ(mMesh->GetContentMask(), 1u);
	EXPECT_TRUE(DrawCalls(1).empty());
	EXPECT_THAT(MeshCorners(mMesh->GetBounds(1, nullptr)), ElementsAre(0, 0, 0, 0, 0, 0));

	ASSERT_EQ(Run("m:setVertexBuffer(vb)"), 0);
	EXPECT_THAT(DrawCalls(1), ElementsAre("qglDrawArrays 123 0 6"));
	// every item, offset and scale draws the same
	EXPECT_THAT(DrawCalls(7, 40, -3), ElementsAre("qglDrawArrays 123 0 6"));
	EXPECT_TRUE(DrawCalls(1 | KIVODeck::INDEX_HIDE).empty());
	EXPECT_THAT(MeshCorners(mMesh->GetBounds(3, nullptr)), ElementsAre(1, -6, 0, 6, -1, 0));
	EXPECT_THAT(MeshCorners(mMesh->GetBounds()), ElementsAre(-6, -6, 0, 6, 6, 0));

	ASSERT_EQ(Run("m:setPrimType(KIVOMesh.GL_LINE_STRIP)"), 0);
	EXPECT_THAT(DrawCalls(1), ElementsAre("qglDrawArrays 118 0 6"));
	ASSERT_EQ(Run("ib = KIVOIndexBuffer.new() ib:reserve(3) ib:setIndex(1, 6) ib:setIndex(2, 1) ib:setIndex(3, 3)\n"
				  "m:setIndexBuffer(ib)"),
		0);
	EXPECT_THAT(DrawCalls(1), ElementsAre("qglDrawElements 118 3 177 0"));
	ASSERT_EQ(Run("m:setIndexBuffer(nil) m:setPrimType(KIVOMesh.GL_POINTS)"), 0);
	EXPECT_THAT(DrawCalls(1), ElementsAre("qglDrawArrays 120 0 6"));

	// the vertex buffer's bounds are read again only once it is replaced
	ASSERT_EQ(Run("vb:reset() vb:writeFloat(-9, 9, 0, 1, 0, 0) vb:writeColor32(1, 1, 1, 1) vb:bless()"), 0);
	EXPECT_THAT(MeshCorners(mMesh->GetBounds()), ElementsAre(-6, -6, 0, 6, 6, 0));
	ASSERT_EQ(Run("m:setVertexBuffer(vb)"), 0);
	EXPECT_THAT(MeshCorners(mMesh->GetBounds()), ElementsAre(-9, -9, 0, 9, 9, 0));
	EXPECT_THAT(DrawCalls(1), ElementsAre("qglDrawArrays 120 0 1"));
	EXPECT_THAT(mContext->RunCaptured("m:setVertexBuffer(ib)"), HasSubstr("Bad cast"));
	EXPECT_TRUE(DrawCalls(1).empty());
}

TEST_F(MeshTest, TheClassHoldsTheSevenPrimitivesAndThePenWidthReachesGL) {
	EXPECT_EQ(mContext->RunCaptured("print(KIVOMesh.GL_POINTS, KIVOMesh.GL_LINES, KIVOMesh.GL_TRIANGLES, "
									"KIVOMesh.GL_LINE_LOOP, KIVOMesh.GL_LINE_STRIP, KIVOMesh.GL_TRIANGLE_FAN, "
									"KIVOMesh.GL_TRIANGLE_STRIP)"),
		"120\t119\t123\t117\t118\t121\t122\n");
	ASSERT_EQ(Run("m:setVertexBuffer(vb) m:setPrimType(KIVOMesh.GL_LINES) m:setPenWidth(3) m:setPointSize(9)"), 0);
	QGLCallRecorder recorder;
	mMesh->Draw(1, nullptr);
	ASSERT_EQ(recorder.Of("qglLineWidth").size(), 1u);
	EXPECT_EQ(recorder.Of("qglLineWidth")[0].mArgs, std::vector<double> {3});
	EXPECT_EQ(recorder.Count("qglDrawArrays"), 1u);
}

TEST_F(MeshTest, AnUnknownPrimitiveOrAnIndexPastTheVerticesDrawsNothingAndSaysSoOnce) {
	ASSERT_EQ(Run("m:setVertexBuffer(vb) KIVOLogMgr.setTypeCheckLuaParams(false) m:setPrimType()"), 0);
	EXPECT_EQ(mMesh->GetPrimType(), 0u);
	std::string output = CapturedOutput([&] {
		EXPECT_TRUE(DrawCalls(1).empty());
		EXPECT_TRUE(DrawCalls(1).empty());
	});
	EXPECT_THAT(output, HasSubstr("primitive type 0"));
	EXPECT_EQ(output.find("primitive type"), output.rfind("primitive type"));
	for (const char* type : {"116", "124", "2^32"}) {
		ASSERT_EQ(Run(std::string("m:setPrimType(") + type + ")"), 0);
		EXPECT_TRUE(DrawCalls(1).empty()) << type;
	}

	// index 7 names no vertex of six: GL would read past the buffer
	ASSERT_EQ(Run("m:setPrimType(KIVOMesh.GL_TRIANGLES) ib = KIVOIndexBuffer.new() ib:reserve(3)\n"
				  "ib:setIndex(1, 1) ib:setIndex(2, 7) ib:setIndex(3, 2) m:setIndexBuffer(ib)"),
		0);
	output = CapturedOutput([&] {
		EXPECT_TRUE(DrawCalls(1).empty());
		EXPECT_TRUE(DrawCalls(1).empty());
	});
	EXPECT_THAT(output, HasSubstr("an index names no vertex of 6"));
	EXPECT_EQ(output.find("no vertex"), output.rfind("no vertex"));
	ASSERT_EQ(Run("ib:setIndex(2, 6)"), 0);
	EXPECT_THAT(DrawCalls(1), ElementsAre("qglDrawElements 123 3 177 0"));
	// vertex 0 wraps to index 65535
	ASSERT_EQ(Run("ib:setIndex(2, 0)"), 0);
	EXPECT_TRUE(DrawCalls(1).empty());
}

namespace {

// Meshes drawn by props over the fixture's window: "square" is the model
// square (0, 0)-(16, 8) as four white vertices drawn through six indices.
class MeshPixelTest : public DeckDrawTest {
protected:
	void SetUp() override {
		DeckDrawTest::SetUp();
		ASSERT_EQ(Run("local vb = KIVOVertexBuffer.new()\n"
					  "vb:setFormat(KIVOVertexFormatMgr.getFormat(KIVOVertexFormatMgr.XYZWUVC))\n"
					  "vb:reserveVerts(5)\n"
					  "for _, corner in ipairs { { 0, 0 }, { 16, 0 }, { 16, 8 }, { 0, 8 }, { 40, 40 } } do\n"
					  "  vb:writeFloat(corner [ 1 ], corner [ 2 ], 0, 1, 0, 0) vb:writeColor32(1, 1, 1, 1)\n"
					  "end\n"
					  "vb:bless()\n"
					  "ib = KIVOIndexBuffer.new() ib:reserve(6)\n"
					  "for i, v in ipairs { 1, 2, 3, 1, 3, 4 } do ib:setIndex(i, v) end\n"
					  "square = KIVOMesh.new() square:setVertexBuffer(vb) square:setIndexBuffer(ib)\n"
					  "square:setTexture(white)\n"),
			0);
	}
};

} // namespace

TEST_F(MeshPixelTest, AnIndexedMeshCoversItsSquareWhereItsPropStands) {
	ASSERT_EQ(Run("mesh = KIVOProp.new() mesh:setDeck(square) mesh:setLoc(8, 8) mesh:setColor(0, 1, 0, 1)"), 0);
	RenderProps({"mesh"});
	// x 8 to 23, y 8 to 15, green from the prop's colour; the unindexed
	// fifth vertex draws nothing
	EXPECT_EQ(Row(12, 6, 25), ".." + std::string(16, 'g') + "..");
	EXPECT_EQ(Column(15, 6, 17), ".." + std::string(8, 'g') + "..");
	EXPECT_EQ(Row(31, 0, 63), std::string(64, '.'));
}

// GL draws the indices it holds: a change after the first draw must reach
// it, or the draw shows (and the vertex check passes for) indices GL no
// longer reads.
TEST_F(MeshPixelTest, IndicesChangedAfterADrawAreTheOnesDrawnNext) {
	ASSERT_EQ(Run("mesh = KIVOProp.new() mesh:setDeck(square) mesh:setLoc(8, 8) mesh:setColor(0, 1, 0, 1)"), 0);
	RenderProps({"mesh"});
	// model (1, 7) lies in the upper-left triangle 1, 3, 4; (15, 1) in the lower-right 1, 2, 3
	EXPECT_EQ(Row(15, 9, 9) + Row(9, 23, 23), "gg");

	// the second triangle becomes the first one again, then a third vertex far off
	ASSERT_EQ(Run("ib:setIndex(5, 2) ib:setIndex(6, 3)"), 0);
	qglClear(QGL_CLEAR_COLOR_BUFFER_BIT);
	RenderProps({"mesh"});
	EXPECT_EQ(Row(15, 9, 9) + Row(9, 23, 23), ".g");

	ASSERT_EQ(Run("ib:setIndex(6, 5)"), 0);
	qglClear(QGL_CLEAR_COLOR_BUFFER_BIT);
	RenderProps({"mesh"});
	// (0, 0), (16, 0), (40, 40): the pixel at model (20, 12) is covered now
	EXPECT_EQ(Row(15, 9, 9) + Row(9, 23, 23) + Row(20, 28, 28), ".gg");
}

TEST_F(MeshPixelTest, AMeshBetweenTwoQuadPropsDrawsInTheirOrder) {
	ASSERT_EQ(Run("quad = KIVOGfxQuad2D.new() quad:setRect(0, 0, 20, 20) quad:setTexture(white)\n"
				  "below = KIVOProp.new() below:setDeck(quad) below:setLoc(4, 4) below:setColor(1, 0, 0, 1)\n"
				  "mesh = KIVOProp.new() mesh:setDeck(square) mesh:setLoc(14, 8) mesh:setColor(0, 1, 0, 1)\n"
				  "above = KIVOProp.new() above:setDeck(quad) above:setLoc(24, 4) above:setColor(0, 0, 1, 1)\n"),
		0);
	QGLCallRecorder recorder;
	RenderProps({"below", "mesh", "above"});
	std::vector<std::string> draws;
	for (const std::string& function : recorder.Functions()) {
		if (function.find("qglDraw") == 0) draws.push_back(function);
	}
	EXPECT_THAT(draws, ElementsAre("qglDrawArrays", "qglDrawElements", "qglDrawArrays"));
	// red below from x 4, green over it from 14, blue over that from 24
	EXPECT_EQ(Row(12, 3, 44), "." + std::string(10, 'r') + std::string(10, 'g') + std::string(20, 'b') + ".");
	EXPECT_EQ(Row(20, 3, 44), "." + std::string(20, 'r') + std::string(20, 'b') + ".");
}
