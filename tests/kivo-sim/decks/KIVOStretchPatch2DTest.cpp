#include "kivo-sim/decks/DeckDrawFixtures.h"
#include "kivo-sim/decks/KIVOStretchPatch2D.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::FloatNear;
using ::testing::HasSubstr;
using ::testing::Pointwise;

namespace {

// One cell as the device got it: xMin, xMax, yMin, yMax, then the UVs of
// its top-left and bottom-right corners.
struct Cell {
	float mXMin, mXMax, mYMin, mYMax;
	float mU0, mV0, mU1, mV1;
	float Width() const { return mXMax - mXMin; }
	float Height() const { return mYMax - mYMin; }
};

// "p" is a stretch patch over (0, 0)-(100, 100) whose columns and rows are
// 0.25 fixed, 0.5 stretchable, 0.25 fixed.
class StretchPatchTest : public RenderTest {
protected:
	void SetUp() override {
		RenderTest::SetUp();
		ASSERT_EQ(Run("p = KIVOStretchPatch2D.new() p:setRect(0, 0, 100, 100)\n"
					  "p:reserveColumns(3) p:reserveRows(3)\n"
					  "for i, share in ipairs { 0.25, 0.5, 0.25 } do\n"
					  "  p:setColumn(i, share, i == 2) p:setRow(i, share, i == 2)\n"
					  "end\n"),
			0);
		mPatch = GlobalObject<KIVOStretchPatch2D>("p");
		ASSERT_NE(mPatch, nullptr);
	}

	// The cells drawn for the index under a world transform scaling by
	// (xScale, yScale, zScale); view and projection stay the identity, so
	// positions arrive in world units. Also checks the transform is back.
	std::vector<Cell> DrawnCells(uint32_t index, float xScale, float yScale, float zScale = 1) {
		KIVOGfxDevice* device = KIVOGfxDevice::Get();
		device->BindShaderPreset(KIVOShaderMgr::DECK2D_SHADER);
		QXMetaMatrix4x4<float> world;
		world.Scale(xScale, yScale, zScale);
		device->SetVertexTransform(KIVOGfxDevice::WORLD_TRANSFORM, world);
		DrawCapture capture;
		mPatch->Draw(index, nullptr);
		device->FlushBatch();
		EXPECT_TRUE(device->GetVertexTransformMatrix(KIVOGfxDevice::WORLD_TRANSFORM).IsSame(world));

		std::vector<std::vector<float>> vertices;
		for (const CapturedDraw& draw : capture.mDraws) vertices.insert(vertices.end(), draw.mVertices.begin(), draw.mVertices.end());
		std::vector<Cell> cells;
		for (size_t i = 0; i + 5 < vertices.size(); i += 6) {
			for (size_t k = i; k < i + 6; ++k) {
				// position and UV; the colour's bytes are no float
				for (size_t f = 0; f < 6; ++f) EXPECT_FALSE(std::isnan(vertices[k][f])) << "vertex " << k;
			}
			// vertex 0 is the top-left corner, vertex 2 the bottom-right
			const std::vector<float>& topLeft = vertices[i];
			const std::vector<float>& bottomRight = vertices[i + 2];
			cells.push_back(Cell {topLeft[0], bottomRight[0], bottomRight[1], topLeft[1], topLeft[4], topLeft[5],
				bottomRight[4], bottomRight[5]});
		}
		return cells;
	}

	// Widths of the first row's cells, heights of the first column's.
	static std::vector<float> ColumnWidths(const std::vector<Cell>& cells, size_t columns) {
		std::vector<float> widths;
		for (size_t i = 0; i < columns && i < cells.size(); ++i) widths.push_back(cells[i].Width());
		return widths;
	}
	static std::vector<float> RowHeights(const std::vector<Cell>& cells, size_t columns) {
		std::vector<float> heights;
		for (size_t i = 0; i < cells.size(); i += columns) heights.push_back(cells[i].Height());
		return heights;
	}

	KIVOStretchPatch2D* mPatch = nullptr;
};

} // namespace

TEST_F(StretchPatchTest, FixedSpansKeepTheirSizeWhileStretchableOnesTakeTheScale) {
	struct Case {
		float mXScale;
		float mYScale;
		std::vector<float> mWidths;
		std::vector<float> mHeights;
	};
	const Case cases[] = {
		{2, 1, {25, 150, 25}, {25, 50, 25}},
		{0.5f, 1, {12.5f, 25, 12.5f}, {25, 50, 25}},
		{1, 1, {25, 50, 25}, {25, 50, 25}},
		{1, 3, {25, 50, 25}, {25, 250, 25}},
		// negative scales stretch by their size; the mirror is the transform's
		{-2, 1, {-25, -150, -25}, {25, 50, 25}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.mXScale << " x " << c.mYScale);
		const std::vector<Cell> cells = DrawnCells(1, c.mXScale, c.mYScale);
		ASSERT_EQ(cells.size(), 9u);
		EXPECT_THAT(ColumnWidths(cells, 3), Pointwise(FloatNear(1e-3f), c.mWidths));
		EXPECT_THAT(RowHeights(cells, 3), Pointwise(FloatNear(1e-3f), c.mHeights));
		// the whole patch covers what its rect covers under the transform
		EXPECT_NEAR(cells[0].mXMin, 0, 1e-3f);
		EXPECT_NEAR(cells[0].mYMin, 0, 1e-3f);
		EXPECT_NEAR(cells[8].mXMax, 100 * c.mXScale, 1e-3f);
		EXPECT_NEAR(cells[8].mYMax, 100 * c.mYScale, 1e-3f);
		// u spans follow the shares at every scale; the first row shows the
		// texture's bottom (v 1) with the default UV rect
		std::vector<float> uSpans;
		for (size_t i = 0; i < 3; ++i) uSpans.push_back(cells[i].mU1 - cells[i].mU0);
		EXPECT_THAT(uSpans, Pointwise(FloatNear(1e-6f), std::vector<float> {0.25f, 0.5f, 0.25f}));
		EXPECT_THAT(std::vector<float>({cells[0].mV0, cells[0].mV1}), ElementsAre(0.75f, 1));
	}
}

TEST_F(StretchPatchTest, UVRectsWrapOverItemsAndOffsetsScalesAndFlipsDoNotApply) {
	ASSERT_EQ(Run("p:reserveUVRects(3) p:setUVRect(1, 0, 0, 0.5, 0.5) p:setUVRect(2, 0.5, 0.5, 1, 1)"), 0);
	struct Case {
		uint32_t mIndex;
		std::vector<float> mFirstUV;
	};
	const Case cases[] = {
		{1, {0, 0.125f}},
		{2, {0.5f, 0.625f}},
		// a reserved rect not set shows the whole texture, v reversed
		{3, {0, 0.75f}},
		{4, {0, 0.125f}},
		{1 | KIVODeck::INDEX_X_FLIP | KIVODeck::INDEX_Y_FLIP, {0, 0.125f}},
	};
	for (const Case& c : cases) {
		const std::vector<Cell> cells = DrawnCells(c.mIndex, 1, 1);
		ASSERT_EQ(cells.size(), 9u) << std::hex << c.mIndex;
		EXPECT_THAT(std::vector<float>({cells[0].mU0, cells[0].mV0}), ElementsAreArray(c.mFirstUV)) << std::hex << c.mIndex;
		EXPECT_EQ(cells[0].mXMin, 0) << std::hex << c.mIndex;
		EXPECT_EQ(cells[0].mYMin, 0) << std::hex << c.mIndex;
	}
	// a grid's placement is ignored: the patch lies on its rect
	KIVOGfxDevice::Get()->BindShaderPreset(KIVOShaderMgr::DECK2D_SHADER);
	DrawCapture capture;
	mPatch->Draw(1, nullptr, 40, 40, 0, 3, 3, 1);
	KIVOGfxDevice::Get()->FlushBatch();
	ASSERT_EQ(capture.mDraws.size(), 1u);
	EXPECT_THAT(capture.mDraws[0].Positions().at(1), ElementsAre(0, 0, 0));
	EXPECT_THAT(capture.mDraws[0].Positions().back(), ElementsAre(100, 100, 0));
}

TEST_F(StretchPatchTest, DegeneratePatchesDrawNothingAndNoVertexIsEverNaN) {
	struct Case {
		const char* mScript;
		float mXScale;
		float mYScale;
		size_t mCells;
	};
	const Case cases[] = {
		{"p:setRect(0, 0, 0, 100)", 2, 1, 0},
		{"p:setRect(0, 0, 100, 0)", 2, 1, 0},
		{"", 0, 1, 0},
		{"", 1, 0, 0},
		{"", std::numeric_limits<float>::infinity(), 1, 0},
		{"p:reserveRows(0)", 2, 1, 0},
		{"p:reserveColumns(0)", 2, 1, 0},
		// cells that shares past any size would reach are left out
		{"p:setColumn(2, 0/0, true)", 2, 1, 3},
		{"p:setColumn(2, 1/0, false)", 1, 1, 3},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mScript);
		ASSERT_EQ(Run(std::string(c.mScript)), 0);
		EXPECT_EQ(DrawnCells(1, c.mXScale, c.mYScale).size(), c.mCells);
		ASSERT_EQ(Run("p:setRect(0, 0, 100, 100) p:reserveRows(3) p:reserveColumns(3)\n"
					  "for i, share in ipairs { 0.25, 0.5, 0.25 } do p:setColumn(i, share, i == 2) p:setRow(i, share, i == 2) end"),
			0);
	}
	// bounds stay those of the rect, drawn or not
	ASSERT_EQ(Run("p:reserveRows(0)"), 0);
	EXPECT_TRUE(mPatch->GetBounds(7, nullptr).GetRect(QXBox::PLANE_XY).Contains(QXMetaVec2D<float>(100, 100)));
	EXPECT_EQ(mPatch->GetBounds().max.x, 100);
	ASSERT_EQ(Run("p:setRect(-10, 0, 20, 30)"), 0);
	EXPECT_EQ(mPatch->GetBounds().min.x, -20);
	EXPECT_EQ(mPatch->GetBounds(1, nullptr).min.x, -10);

	// a z squashed flat still draws: every cell lies at z 0
	ASSERT_EQ(Run("p:setRect(0, 0, 100, 100) p:reserveRows(1) p:setRow(1, 1, false)"), 0);
	EXPECT_EQ(DrawnCells(1, 2, 1, 0).size(), 3u);
}

TEST_F(StretchPatchTest, StretchedWithNothingStretchableEverySpanScalesAlike) {
	// all fixed: growing by 2 would leave the patch at its unscaled size
	ASSERT_EQ(Run("p:setColumn(2, 0.5, false) p:setRow(2, 0.5, false)"), 0);
	const std::vector<Cell> cells = DrawnCells(1, 2, 1);
	ASSERT_EQ(cells.size(), 9u);
	EXPECT_THAT(ColumnWidths(cells, 3), Pointwise(FloatNear(1e-3f), std::vector<float> {50, 100, 50}));
	EXPECT_NEAR(cells[8].mXMax, 200, 1e-3f);
	// shares of zero stretchable spans: the same
	ASSERT_EQ(Run("p:setColumn(2, 0, true) p:setColumn(1, 0.5, false) p:setColumn(3, 0.5, false)"), 0);
	EXPECT_THAT(ColumnWidths(DrawnCells(1, 2, 1), 3), Pointwise(FloatNear(1e-3f), std::vector<float> {100, 0, 100}));
}

TEST_F(StretchPatchTest, SettersCheckTheirIndexAndReservesTheirCount) {
	struct Case {
		const char* mScript;
		const char* mMessage;
	};
	const Case cases[] = {
		{"p:setRow(4, 1, true)", "Index 4 is out of acceptable range [1, 3]"},
		{"p:setColumn(0, 1, true)", "Index 0 is out of acceptable range [1, 3]"},
		{"p:setUVRect(1, 0, 0, 1, 1)", "Nothing reserved"},
		{"q = KIVOStretchPatch2D.new() q:setRow(1, 1, true)", "Nothing reserved"},
		{"p:reserveRows(0x10000000)", "cannot reserve"},
		{"p:reserveUVRects(2^40)", "cannot reserve"},
		{"p:setRow(1, 1)", "Param type mismatch"},
	};
	const std::vector<Cell> before = DrawnCells(1, 2, 1);
	ASSERT_EQ(before.size(), 9u);
	for (const Case& c : cases) {
		EXPECT_THAT(mContext->RunCaptured(c.mScript), HasSubstr(c.mMessage)) << c.mScript;
	}
	// a refused reserve leaves no rows: nothing drawn
	EXPECT_TRUE(DrawnCells(1, 2, 1).empty());
	ASSERT_EQ(Run("p:reserveRows(3) for i, share in ipairs { 0.25, 0.5, 0.25 } do p:setRow(i, share, i == 2) end"), 0);
	EXPECT_EQ(DrawnCells(1, 2, 1).size(), 9u);
	EXPECT_EQ(mPatch->GetContentMask(), 1u);
}

namespace {

// "patch" is a nine-patch over a 3 x 3 texture: a red frame round a green
// centre, one texel per span, nearest filtering, on a 6 x 6 rect at world
// (4, 4), drawn by the prop "prop".
class StretchPatchPixelTest : public DeckDrawTest {
protected:
	void SetUp() override {
		DeckDrawTest::SetUp();
		ASSERT_EQ(Run("local image = KIVOImage.new() image:init(3, 3)\n"
					  "image:fillRect(0, 0, 3, 3, 1, 0, 0, 1) image:setRGBA(1, 1, 0, 1, 0, 1)\n"
					  "frame = KIVOTexture.new() frame:load(image) frame:setFilter(KIVOTexture.GL_NEAREST)\n"
					  "patch = KIVOStretchPatch2D.new() patch:setRect(0, 0, 6, 6) patch:setTexture(frame)\n"
					  "patch:reserveRows(3) patch:reserveColumns(3)\n"
					  "for i = 1, 3 do patch:setRow(i, 1 / 3, i == 2) patch:setColumn(i, 1 / 3, i == 2) end\n"
					  "prop = KIVOProp.new() prop:setDeck(patch) prop:setLoc(4, 4)\n"),
			0);
	}
};

} // namespace

TEST_F(StretchPatchPixelTest, AScaledNinePatchKeepsItsTwoPixelFrame) {
	ASSERT_EQ(Run("prop:setScl(8, 4)"), 0);
	RenderProps({"prop"});
	// 48 x 24 pixels from (4, 4): a frame two pixels wide round a green centre
	const std::string middle = ".rr" + std::string(44, 'g') + "rr.";
	EXPECT_EQ(Row(16, 3, 52), middle);
	EXPECT_EQ(Row(4, 3, 52), "." + std::string(48, 'r') + ".");
	EXPECT_EQ(Column(20, 3, 28), ".rr" + std::string(20, 'g') + "rr.");
	EXPECT_EQ(Column(4, 3, 28), "." + std::string(24, 'r') + ".");
}
