/*
 * Checks single glyphs (their rectangle, drawn quad, kerning and reading from Lua) and the glyph
 * set that files them by code. The drawing tests go through DrawGlyph, which captures the vertices
 * a glyph sends to the device. The set tests follow two linked lists, mPending and mGlyphs, next
 * to the map that finds a record by its code. Serializer tests pass a Lua table on top of the
 * stack and then check what was read from it.
 */
#include "kivo-sim/decks/KIVOQuadBrush.h"
#include "kivo-sim/gfx/DrawCapture.h"
#include "kivo-sim/gfx/KIVOImageTexture.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "kivo-sim/scene/RenderFixtures.h"
#include "kivo-sim/text/KIVOGlyphSet.h"
#include "qx-util/color/QXPackedColor.h"
#include "qx-util/color/ZKPixel.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::FloatEq;

namespace {

// Four different values, so that a mixed-up bearing or size shows in the expected numbers.
void SetBox(KIVOGlyph& glyph) {
	glyph.mBearingX = 1;
	glyph.mWidth = 5;
	glyph.mBearingY = 7;
	glyph.mHeight = 9;
}

class KIVOGlyphDrawTest : public RenderTest {
protected:
	std::vector<CapturedDraw> DrawGlyph(const KIVOGlyph& glyph, KIVOTextureBase* texture, float x, float y, float scale) {
		KIVOGfxDevice& device = *KIVOGfxDevice::Get();
		device.BindShaderPreset(KIVOShaderMgr::DECK2D_SHADER);
		KIVOQuadBrush::BeginQuads(device);
		DrawCapture capture;
		glyph.Draw(texture, x, y, scale);
		// Quads are batched, so the flush has to come before the captured draws are read, and
		// while the capture is still alive.
		device.FlushBatch();
		return capture.mDraws;
	}
};

} // namespace

TEST(KIVOGlyph, RectGrowsByBearingPlusSizeTimesScale) {
	KIVOGlyph glyph;
	SetBox(glyph);
	// The rectangle starts at the given point itself; only its far corner moves: 10 + (1 + 5) x 2
	// = 22 and 20 + (7 + 9) x 2 = 52.
	const QXMetaRect<float> rect = glyph.GetRect(10, 20, 2);
	EXPECT_THAT((std::vector<float> {rect.xMin, rect.yMin, rect.xMax, rect.yMax}), ElementsAre(10, 20, 22, 52));
}

TEST_F(KIVOGlyphDrawTest, QuadHangsFromTheBaselineWithTheCellsUVs) {
	KIVOImageTexture page;
	// Width and height differ, so dividing u or v by the wrong one would show.
	page.InitBlank(16, 32, QXPackedColor::A_8, ZKPixel::TRUECOLOR);
	page.MarkDirty();
	KIVOGlyph glyph;
	SetBox(glyph);
	glyph.SetSourceLoc(4, 8);

	const std::vector<CapturedDraw> draws = DrawGlyph(glyph, &page, 10, 20, 1);
	ASSERT_EQ(draws.size(), 1u);
	float yMin = 1e9f, yMax = -1e9f, xMin = 1e9f, uMin = 1e9f, vMax = -1e9f;
	for (const auto& vertex : draws[0].mVertices) {
		xMin = std::min(xMin, vertex[0]);
		yMin = std::min(yMin, vertex[1]);
		yMax = std::max(yMax, vertex[1]);
		uMin = std::min(uMin, vertex[4]);
		vMax = std::max(vMax, vertex[5]);
	}
	// the pen sits on the baseline at y 20; the box top is 7 above it
	EXPECT_THAT((std::vector<float> {xMin, yMin, yMax}), ElementsAre(11, 13, 22));
	// The cell starts at (4, 8): u begins at 4 of 16, and v ends at 8 + 9 = 17 of 32.
	EXPECT_THAT((std::vector<float> {uMin, vMax}), ElementsAre(FloatEq(4.0f / 16), FloatEq(17.0f / 32)));
}

TEST_F(KIVOGlyphDrawTest, NothingIsDrawnWithoutATextureOfSomeSize) {
	KIVOGlyph glyph;
	SetBox(glyph);
	EXPECT_TRUE(DrawGlyph(glyph, nullptr, 0, 0, 1).empty());
	// Without InitBlank the texture has no size to divide the cell's coordinates by.
	KIVOImageTexture empty;
	EXPECT_TRUE(DrawGlyph(glyph, &empty, 0, 0, 1).empty());
}

TEST(KIVOGlyph, KerningIsTheFirstEntryForTheCodeElseZero) {
	KIVOGlyph glyph;
	KIVOKernVec none = glyph.GetKerning(65);
	EXPECT_THAT((std::vector<float> {none.x, none.y}), ElementsAre(0, 0));
	EXPECT_EQ(none.mName, 0xFFFFFFFFu);

	glyph.mKernTable.Init(3);
	const float xs[] = {-1, -2, -3};
	// 65 is there twice, after another code: the lookup has to pass 66 and stop at -2, not go on
	// to -3.
	const uint32_t names[] = {66, 65, 65};
	for (uint32_t i = 0; i < 3; ++i) {
		glyph.mKernTable[i].Init(xs[i], 0);
		glyph.mKernTable[i].mName = names[i];
	}
	EXPECT_EQ(glyph.GetKerning(65).x, -2);
	EXPECT_EQ(glyph.GetKerning(67).mName, 0xFFFFFFFFu);
}

TEST(KIVOGlyphSet, EditMakesOneRecordPerCodeOnItsList) {
	KIVOGlyphSet set;
	KIVOGlyph& a = set.EditGlyph(65);
	EXPECT_EQ(&set.EditGlyph(65), &a);
	// EditPlacedGlyph files its record on mGlyphs, while EditGlyph above used mPending; neither
	// list may link into the other.
	KIVOGlyph& b = set.EditPlacedGlyph(66);
	EXPECT_EQ(set.mPending, &a);
	EXPECT_EQ(a.mNext, nullptr);
	EXPECT_EQ(set.mGlyphs, &b);
	EXPECT_EQ(a.mCode, 65u);

	// an unknown code is a blank record on no list, kept in the map
	KIVOGlyph& missing = set.GetGlyph(70);
	EXPECT_EQ(missing.mCode, 0xFFFFFFFFu);
	EXPECT_EQ(set.mGlyphMap.count(70), 1u);
	EXPECT_EQ(set.mPending, &a);
	EXPECT_EQ(set.mGlyphs, &b);
}

TEST(KIVOGlyphSet, ReadBackPutsUnplacedGlyphsOnPendingInDescendingOrder) {
	KIVOTestContext context;
	KIVOLuaState& state = context.State();
	const int top = state.TopIndex();

	KIVOGlyphSet source;
	source.mSize = 12;
	source.SetHeight(15);
	source.SetAscent(11);
	for (uint32_t code : {65u, 66u, 67u}) {
		KIVOGlyph& glyph = source.EditGlyph(code);
		glyph.mWidth = static_cast<float>(code) / 2;
		// All three records come from EditGlyph, so the page id is what tells the placed 65 and 67
		// from 66 when they are read back.
		if (code != 66) glyph.SetPageID(0);
	}
	// GetGlyph makes a blank record under the key 0xFFFFFFFE, whose own mCode stays 0xFFFFFFFF.
	// Having the highest key, it comes before 66 in the descending order.
	source.GetGlyph(0xFFFFFFFF - 1).SetPageID(0xFFFFFFFF);
	source.EditGlyph(65).mKernTable.Init(1);
	source.EditGlyph(65).mKernTable[0].Init(-2, 0.5f);
	source.EditGlyph(65).mKernTable[0].mName = 86;

	// This table stays on top of the stack: the source writes into it, the copy reads from it, and
	// RestoreTop drops it.
	lua_newtable(state);
	source.WriteToSerializer(state);
	KIVOGlyphSet copy;
	copy.ReadFromSerializer(state);
	state.RestoreTop(top);

	EXPECT_EQ(copy.GetSize(), 12);
	EXPECT_EQ(copy.GetHeight(), 15);
	EXPECT_EQ(copy.GetAscent(), 11);
	std::vector<uint32_t> pending, ready;
	for (KIVOGlyph* glyph = copy.mPending; glyph; glyph = glyph->mNext) pending.push_back(glyph->mCode);
	for (KIVOGlyph* glyph = copy.mGlyphs; glyph; glyph = glyph->mNext) ready.push_back(glyph->mCode);
	// the blank record was written with its key and reads back on pending
	EXPECT_THAT(pending, ElementsAre(0xFFFFFFFFu, 66u));
	EXPECT_THAT(ready, ElementsAre(67u, 65u));
	EXPECT_EQ(copy.GetGlyph(67).mWidth, 33.5f);
	const KIVOKernVec kern = copy.GetGlyph(65).GetKerning(86);
	EXPECT_THAT((std::vector<float> {kern.x, kern.y}), ElementsAre(-2, 0.5f));
}

TEST(KIVOGlyph, KernTableIsKeptWhenAbsentAndRemadeFromAnArray) {
	KIVOTestContext context;
	KIVOLuaState& state = context.State();
	// Stands in the expected names for an entry whose name is not compared.
	const uint32_t kUnread = 0xDEADu;
	struct Case {
		const char* table;
		std::vector<uint32_t> names;
	};
	const Case cases[] = {
		{"return {mCode = 65}", {7}},
		{"return {mKernTable = {}}", {}},
		// a non-table entry is made but not read; its neighbours still are
		{"return {mKernTable = {{mName = 9}, 'x', {mName = 11, mX = -1}}}", {9, kUnread, 11}},
	};
	for (const Case& c : cases) {
		KIVOGlyph glyph;
		// Starting with one entry named 7 tells a table that was kept from one that was emptied or
		// remade.
		glyph.mKernTable.Init(1);
		glyph.mKernTable[0].Init(0, 0);
		glyph.mKernTable[0].mName = 7;
		ASSERT_EQ(luaL_dostring(state, c.table), 0);
		// Taken with the script's result already on the stack, so the read must leave that table
		// there and nothing above it; Drop then removes it.
		const int top = state.TopIndex();
		glyph.ReadFromSerializer(state);
		EXPECT_EQ(state.TopIndex(), top) << c.table;
		state.Drop(1);
		std::vector<uint32_t> names;
		for (uint32_t i = 0; i < glyph.mKernTable.Size(); ++i) {
			// Where the expected name is kUnread, it is pushed in place of the real one, so that
			// entry still counts towards the size. An entry past the expected ones pushes its real
			// name and makes the comparison fail.
			names.push_back(c.names.size() > i && c.names[i] == kUnread ? kUnread : glyph.mKernTable[i].mName);
		}
		EXPECT_EQ(names, c.names) << c.table;
	}
}
