#include "kivo-sim/decks/DeckFixtures.h"
#include "kivo-sim/decks/KIVOGfxQuad2D.h"
#include "kivo-sim/decks/KIVOGfxQuadDeck2D.h"
#include "kivo-sim/decks/KIVOGfxQuadListDeck2D.h"
#include "kivo-sim/decks/KIVOTileDeck2D.h"
#include "kivo-sim/gfx/DrawCapture.h"
#include "kivo-sim/gfx/KIVOShader.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "kivo-sim/gfx/KIVOTexture.h"
#include "kivo-sim/scene/RenderFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::FloatNear;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// x, y, z of min then max
std::vector<float> QuadCorners(const QXBox& box) {
	return {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
}

class QuadDecksTest : public RenderTest {
protected:
	// The positions and UVs (x, y, u, v) GL got for one index; empty when
	// nothing was drawn.
	std::vector<std::vector<float>> Drawn(KIVODeck& deck, uint32_t index) {
		KIVOGfxDevice* device = KIVOGfxDevice::Get();
		device->BindShaderPreset(KIVOShaderMgr::DECK2D_SHADER);
		DrawCapture capture;
		deck.Draw(index, nullptr);
		device->FlushBatch();
		std::vector<std::vector<float>> vertices;
		for (const CapturedDraw& draw : capture.mDraws) {
			for (const auto& vertex : draw.mVertices) vertices.push_back({vertex[0], vertex[1], vertex[4], vertex[5]});
		}
		return vertices;
	}

	// The first (top-left) vertex of the item as x, y, u, v.
	std::vector<float> FirstCorner(KIVODeck& deck, uint32_t index) {
		const std::vector<std::vector<float>> vertices = Drawn(deck, index);
		return vertices.empty() ? std::vector<float>() : vertices[0];
	}

	template <typename T>
	T* Global(const char* name) {
		T* object = GlobalObject<T>(name);
		EXPECT_NE(object, nullptr) << name;
		return object;
	}
};

} // namespace

TEST_F(QuadDecksTest, ASingleQuadIsTheUnitSquareForEveryItemAndMirrorsAboutItsOrigin) {
	ASSERT_EQ(Run("q = KIVOGfxQuad2D.new()"), 0);
	KIVOGfxQuad2D* quad = Global<KIVOGfxQuad2D>("q");
	ASSERT_NE(quad, nullptr);
	EXPECT_EQ(quad->GetContentMask(), 1u);
	// two triangles of the unit square, v = 0 at the top
	EXPECT_THAT(Drawn(*quad, 1), ElementsAre(ElementsAre(-0.5f, 0.5f, 0, 0), ElementsAre(-0.5f, -0.5f, 0, 1),
									 ElementsAre(0.5f, -0.5f, 1, 1), ElementsAre(-0.5f, 0.5f, 0, 0),
									 ElementsAre(0.5f, -0.5f, 1, 1), ElementsAre(0.5f, 0.5f, 1, 0)));
	EXPECT_EQ(Drawn(*quad, 7), Drawn(*quad, 1));
	EXPECT_EQ(Drawn(*quad, 1000), Drawn(*quad, 1));
	EXPECT_TRUE(Drawn(*quad, 0).empty());
	EXPECT_TRUE(Drawn(*quad, 1 | KIVODeck::INDEX_HIDE).empty());

	ASSERT_EQ(Run("q:setRect(0, 0, 2, 1)"), 0);
	EXPECT_THAT(FirstCorner(*quad, 1), ElementsAre(0, 1, 0, 0));
	// the X flip mirrors about the item origin, not the quad's centre
	EXPECT_THAT(FirstCorner(*quad, 1 | KIVODeck::INDEX_X_FLIP), ElementsAre(0, 1, 0, 0));
	EXPECT_THAT(Drawn(*quad, 1 | KIVODeck::INDEX_X_FLIP).at(2), ElementsAre(-2, 0, 1, 1));
	EXPECT_THAT(QuadCorners(quad->GetBounds(5, nullptr)), ElementsAre(0, 0, 0, 2, 1, 0));
	EXPECT_THAT(QuadCorners(quad->GetBounds()), ElementsAre(-2, -1, 0, 2, 1, 0));

	// a reversed rect draws mirrored while its bounds stay ordered
	ASSERT_EQ(Run("q:setRect(2, 0, 0, 1) q:setUVRect(0, 0, 0.5, 0.5)"), 0);
	EXPECT_THAT(FirstCorner(*quad, 1), ElementsAre(2, 1, 0, 0.5f));
	EXPECT_THAT(QuadCorners(quad->GetBounds(1, nullptr)), ElementsAre(0, 0, 0, 2, 1, 0));

	const std::string constants = Print("KIVOGfxQuad2D.FILTER_POINT, KIVOGfxQuad2D.FILTER_BILERP");
	EXPECT_EQ(constants, "136\t133\n");
}

TEST_F(QuadDecksTest, SingleQuadSettersCheckTheirArgumentsAndTransformsAccumulate) {
	ASSERT_EQ(Run("q = KIVOGfxQuad2D.new() q:setQuad(0, 1, 1, 1, 1, 0, 0, 0) q:setUVQuad(1, 1, 2, 1, 2, 2, 1, 2)"), 0);
	KIVOGfxQuad2D* quad = Global<KIVOGfxQuad2D>("q");
	ASSERT_NE(quad, nullptr);
	EXPECT_THAT(FirstCorner(*quad, 1), ElementsAre(0, 1, 1, 1));
	EXPECT_THAT(QuadCorners(quad->GetBounds()), ElementsAre(-1, -1, 0, 1, 1, 0));

	// six numbers: a mismatch while checks are on; missing ones read 0 when off
	const std::string mismatch = mContext->RunCaptured("q:setQuad(5, 5, 5, 5, 5, 5)");
	EXPECT_THAT(mismatch, HasSubstr("Param type mismatch"));
	EXPECT_THAT(FirstCorner(*quad, 1), ElementsAre(0, 1, 1, 1));
	ASSERT_EQ(Run("KIVOLogMgr.setTypeCheckLuaParams(false) q:setQuad(5, 5, 5, 5, 5, 5) "
				  "KIVOLogMgr.setTypeCheckLuaParams(true)"),
		0);
	EXPECT_THAT(Drawn(*quad, 1).at(5), ElementsAre(5, 5, 2, 1));
	EXPECT_THAT(Drawn(*quad, 1).at(1), ElementsAre(0, 0, 1, 2));

	// a quarter turn, twice: corners turn half way round; the UVs stay
	ASSERT_EQ(Run("q:setRect(0, 0, 2, 1) t = KIVOTransform.new() t:setRot(0, 0, 90) q:transform(t) q:transform(t)"), 0);
	const std::vector<float> corner = FirstCorner(*quad, 1);
	ASSERT_EQ(corner.size(), 4u);
	EXPECT_THAT(corner, ElementsAre(FloatNear(0, 1e-5f), FloatNear(-1, 1e-5f), 1, 1));
	EXPECT_THAT(QuadCorners(quad->GetBounds()), ElementsAre(FloatNear(-2, 1e-5f), FloatNear(-1, 1e-5f), 0,
												FloatNear(2, 1e-5f), FloatNear(1, 1e-5f), 0));
	ASSERT_EQ(Run("m = KIVOTransform.new() m:setLoc(0.5, 0) q:transformUV(m)"), 0);
	EXPECT_THAT(FirstCorner(*quad, 1), ElementsAre(FloatNear(0, 1e-5f), FloatNear(-1, 1e-5f), 1.5f, 1));

	// not a transform: a bad cast and nothing changes
	const std::string badCast = mContext->RunCaptured("q:transform(KIVOGfxQuad2D.new()) q:transformUV(q)");
	EXPECT_THAT(badCast, HasSubstr("Bad cast"));
	EXPECT_THAT(FirstCorner(*quad, 1), ElementsAre(FloatNear(0, 1e-5f), FloatNear(-1, 1e-5f), 1.5f, 1));
}

TEST_F(QuadDecksTest, AQuadDeckDrawsAndBoundsItsItemsByTheWrapRule) {
	ASSERT_EQ(Run("d = KIVOGfxQuadDeck2D.new()"), 0);
	KIVOGfxQuadDeck2D* deck = Global<KIVOGfxQuadDeck2D>("d");
	ASSERT_NE(deck, nullptr);
	EXPECT_EQ(deck->GetContentMask(), 1u);
	// empty: nothing drawn, zero boxes
	EXPECT_TRUE(Drawn(*deck, 1).empty());
	EXPECT_THAT(QuadCorners(deck->GetBounds(1, nullptr)), ElementsAre(0, 0, 0, 0, 0, 0));
	EXPECT_THAT(QuadCorners(deck->GetBounds()), ElementsAre(0, 0, 0, 0, 0, 0));

	// four quads, brush i spanning x i .. i + 1
	ASSERT_EQ(Run("d:reserve(4) for i = 1, 4 do d:setRect(i, i - 1, 0, i, 1) d:setUVRect(i, 0, 1, i / 4, 0) end"), 0);
	EXPECT_THAT(FirstCorner(*deck, 1), ElementsAre(0, 1, 0, 0));
	EXPECT_THAT(FirstCorner(*deck, 3), ElementsAre(2, 1, 0, 0));
	EXPECT_EQ(Drawn(*deck, 5), Drawn(*deck, 1));
	EXPECT_TRUE(Drawn(*deck, 0).empty());
	// the X flip alone is item 0: (2^32 - 1) mod 4, the fourth brush, mirrored
	EXPECT_THAT(Drawn(*deck, KIVODeck::INDEX_X_FLIP).at(2), ElementsAre(-4, 0, 1, 1));
	EXPECT_THAT(QuadCorners(deck->GetBounds(KIVODeck::INDEX_X_FLIP, nullptr)), ElementsAre(-4, 0, 0, -3, 1, 0));
	EXPECT_THAT(QuadCorners(deck->GetBounds(2 | KIVODeck::INDEX_Y_FLIP, nullptr)), ElementsAre(1, -1, 0, 2, 0, 0));
	EXPECT_THAT(QuadCorners(deck->GetBounds()), ElementsAre(-4, -1, 0, 4, 1, 0));

	// on three brushes item 0 is the first
	ASSERT_EQ(Run("d:reserve(3) d:setRect(1, 2, 2, 3, 3)"), 0);
	EXPECT_THAT(QuadCorners(deck->GetBounds(0, nullptr)), ElementsAre(2, 2, 0, 3, 3, 0));
	// the origin is in the deck box however far the quads lie
	EXPECT_THAT(QuadCorners(deck->GetBounds()), ElementsAre(-3, -3, 0, 3, 3, 0));

	// UVs change no bounds; moving the vertices does
	ASSERT_EQ(Run("t = KIVOTransform.new() t:setLoc(1, 0) d:transformUV(t)"), 0);
	EXPECT_THAT(FirstCorner(*deck, 1), ElementsAre(2, 3, 1, 0));
	EXPECT_THAT(QuadCorners(deck->GetBounds()), ElementsAre(-3, -3, 0, 3, 3, 0));
	ASSERT_EQ(Run("d:transform(t)"), 0);
	EXPECT_THAT(FirstCorner(*deck, 1), ElementsAre(3, 3, 1, 0));
	EXPECT_THAT(FirstCorner(*deck, 2), ElementsAre(0.5f, 0.5f, 1, 0));
	EXPECT_THAT(QuadCorners(deck->GetBounds()), ElementsAre(-4, -3, 0, 4, 3, 0));
}

TEST_F(QuadDecksTest, QuadDeckSettersNameReservedItemsOrSayWhyNot) {
	ASSERT_EQ(Run("d = KIVOGfxQuadDeck2D.new()"), 0);
	KIVOGfxQuadDeck2D* deck = Global<KIVOGfxQuadDeck2D>("d");
	ASSERT_NE(deck, nullptr);
	EXPECT_THAT(mContext->RunCaptured("d:setQuad(1, 0, 0, 0, 0, 0, 0, 0, 0)"), HasSubstr("Nothing reserved"));

	struct Case {
		const char* mScript;
		const char* mMessage;
	};
	const Case cases[] = {
		{"d:setRect(5, 0, 0, 9, 9)", "Index 5 is out of acceptable range [1, 4]"},
		{"d:setRect(0, 0, 0, 9, 9)", "Index 0 is out of acceptable range [1, 4]"},
		{"d:setRect(-3, 0, 0, 9, 9)", "Index 0 is out of acceptable range [1, 4]"},
		{"d:setQuad(5, 0, 0, 9, 9, 9, 9, 0, 0)", "Index 5 is out of acceptable range [1, 4]"},
		{"d:setUVRect(5, 0, 0, 9, 9)", "Index 5 is out of acceptable range [1, 4]"},
		{"d:setUVQuad(9, 0, 0, 9, 9, 9, 9, 0, 0)", "Index 9 is out of acceptable range [1, 4]"},
	};
	ASSERT_EQ(Run("d:reserve(4)"), 0);
	const std::vector<std::vector<float>> before = Drawn(*deck, 1);
	for (const Case& c : cases) {
		EXPECT_THAT(mContext->RunCaptured(c.mScript), HasSubstr(c.mMessage)) << c.mScript;
		for (uint32_t item = 1; item <= 4; ++item) EXPECT_EQ(Drawn(*deck, item), before) << c.mScript;
	}
	// a new reserve gives fresh unit quads
	ASSERT_EQ(Run("d:setRect(2, 0, 0, 9, 9) d:reserve(4)"), 0);
	EXPECT_EQ(Drawn(*deck, 2), before);
}

TEST_F(QuadDecksTest, AReserveRefreshesTheDeckBoxAndRefusesCountsNoIndexCanName) {
	ASSERT_EQ(Run("d = KIVOGfxQuadDeck2D.new() d:reserve(1) d:setRect(1, 0, 0, 8, 8)"), 0);
	KIVOGfxQuadDeck2D* deck = Global<KIVOGfxQuadDeck2D>("d");
	ASSERT_NE(deck, nullptr);
	EXPECT_THAT(QuadCorners(deck->GetBounds()), ElementsAre(-8, -8, 0, 8, 8, 0));
	// a stale box would keep culling by the old geometry
	ASSERT_EQ(Run("d:reserve(2)"), 0);
	EXPECT_THAT(QuadCorners(deck->GetBounds()), ElementsAre(-0.5f, -0.5f, 0, 0.5f, 0.5f, 0));

	for (const char* count : {"0x10000000", "2^40", "1/0"}) {
		ASSERT_EQ(Run("d:reserve(2)"), 0);
		EXPECT_THAT(mContext->RunCaptured(std::string("d:reserve(") + count + ")"), HasSubstr("cannot reserve"))
			<< count;
		EXPECT_EQ(deck->Size(), 0u) << count;
		EXPECT_TRUE(Drawn(*deck, 1).empty());
	}
	EXPECT_THAT(mContext->RunCaptured("d:reserve(0) d:reserve(-5)"), Not(HasSubstr("cannot reserve")));
	EXPECT_EQ(deck->Size(), 0u);
}

TEST_F(QuadDecksTest, EveryDeckTakesItsShaderAndTextureFromScripts) {
	ASSERT_EQ(Run("q = KIVOGfxQuad2D.new() s = KIVOShader.new() tex = KIVOTexture.new()"), 0);
	KIVOGfxQuad2D* quad = Global<KIVOGfxQuad2D>("q");
	ASSERT_NE(quad, nullptr);
	KIVOShader* shader = Global<KIVOShader>("s");

	ASSERT_EQ(Run("q:setShader(s)"), 0);
	EXPECT_EQ(quad->GetShader(), shader);
	ASSERT_EQ(Run("q:setShader(nil) q:setShader(5)"), 0);
	EXPECT_EQ(quad->GetShader(), shader);
	EXPECT_THAT(mContext->RunCaptured("q:setShader(tex)"), HasSubstr("Bad cast"));
	EXPECT_EQ(quad->GetShader(), nullptr);

	EXPECT_EQ(Print("q:setTexture(tex) == tex"), "true\n");
	EXPECT_EQ(quad->GetTexture(), GlobalObject<KIVOGfxState>("tex"));
	EXPECT_THAT(Print("'made', select('#', q:setTexture(true))"), EndsWith("made\t0\n"));
	EXPECT_EQ(quad->GetTexture(), nullptr);
}

TEST_F(QuadDecksTest, AQuadListDrawsItsPairsInOrderWrappingOverThePairs) {
	// five pairs: pair i draws quad i (x i - 1 .. i) with UV quad i
	ASSERT_EQ(Run("l = KIVOGfxQuadListDeck2D.new() l:reserveLists(2) l:reservePairs(5) l:reserveQuads(5) "
				  "l:reserveUVQuads(5) for i = 1, 5 do l:setRect(i, i - 1, 0, i, 1) l:setUVRect(i, i / 8, 1, i / 4, 0) "
				  "l:setPair(i, i, i) end"),
		0);
	KIVOGfxQuadListDeck2D* list = Global<KIVOGfxQuadListDeck2D>("l");
	ASSERT_NE(list, nullptr);
	EXPECT_EQ(list->GetContentMask(), 1u);
	// a new list holds no pairs
	EXPECT_TRUE(Drawn(*list, 1).empty());
	EXPECT_THAT(QuadCorners(list->GetBounds(1, nullptr)), ElementsAre(0, 0, 0, 0, 0, 0));

	// first corner of each quad drawn: 4, 5 and 1 in that order
	const auto firstCorners = [&](uint32_t index) {
		std::vector<std::vector<float>> corners;
		const std::vector<std::vector<float>> vertices = Drawn(*list, index);
		for (size_t i = 0; i < vertices.size(); i += 6) corners.push_back(vertices[i]);
		return corners;
	};
	ASSERT_EQ(Run("l:setList(1, 4, 3)"), 0);
	EXPECT_THAT(firstCorners(1), ElementsAre(ElementsAre(3, 1, 0.5f, 0), ElementsAre(4, 1, 0.625f, 0),
									 ElementsAre(0, 1, 0.125f, 0)));
	EXPECT_EQ(firstCorners(3), firstCorners(1));
	EXPECT_THAT(QuadCorners(list->GetBounds(1, nullptr)), ElementsAre(0, 0, 0, 5, 1, 0));
	EXPECT_THAT(firstCorners(1 | KIVODeck::INDEX_X_FLIP).at(0), ElementsAre(-3, 1, 0.5f, 0));

	// list 3 of 2 is list 1, without a message; a pair naming a missing UV quad says so
	const std::string output = mContext->RunCaptured("l:setList(3, 2, 1) l:reserveUVQuads(2) "
													 "l:setPair(1, 3, 1) l:setPair(6, 1, 1) l:setPair(1, 1, 6)");
	EXPECT_THAT(output, HasSubstr("Index 3 is out of acceptable range [1, 2]"));
	EXPECT_THAT(output, HasSubstr("Index 6 is out of acceptable range [1, 5]"));
	// pair 2 now names UV quad 2, which a reserve zeroed
	EXPECT_THAT(firstCorners(1), ElementsAre(ElementsAre(1, 1, 0, 0)));

	// pairs naming quads a reserve dropped are skipped everywhere
	ASSERT_EQ(Run("l:setList(1, 1, 3) l:reserveQuads(1) l:setRect(1, 0, 0, 1, 1)"), 0);
	EXPECT_EQ(firstCorners(1).size(), 1u);
	EXPECT_THAT(QuadCorners(list->GetBounds(1, nullptr)), ElementsAre(0, 0, 0, 1, 1, 0));
	EXPECT_TRUE(list->ItemContains(1, nullptr, QXMetaVec2D<float>(0.5f, 0.5f)));
	ASSERT_EQ(Run("l:setList(1, 2, 2)"), 0);
	EXPECT_TRUE(Drawn(*list, 1).empty());
	EXPECT_THAT(QuadCorners(list->GetBounds(1, nullptr)), ElementsAre(0, 0, 0, 0, 0, 0));
	EXPECT_FALSE(list->ItemContains(1, nullptr, QXMetaVec2D<float>(0.5f, 0.5f)));
}

TEST_F(QuadDecksTest, QuadListBoundsHitsAndTransforms) {
	// two lists over three pairs; quad 4 is used by no pair
	ASSERT_EQ(Run("l = KIVOGfxQuadListDeck2D.new() l:reserveLists(3) l:reservePairs(3) l:reserveQuads(4) "
				  "l:reserveUVQuads(2) l:setRect(1, 0, 0, 1, 1) l:setRect(2, 2, 0, 3, 1) l:setRect(3, 0, 2, 1, 3) "
				  "l:setRect(4, -6, 0, -5, 1) l:setUVRect(2, 0, 0, 1, 1) "
				  "l:setPair(1, 1, 1) l:setPair(2, 1, 2) l:setPair(3, 2, 3) l:setList(1, 1, 2) l:setList(3, 3, 1)"),
		0);
	KIVOGfxQuadListDeck2D* list = Global<KIVOGfxQuadListDeck2D>("l");
	ASSERT_NE(list, nullptr);
	EXPECT_THAT(QuadCorners(list->GetBounds()), ElementsAre(-6, -3, 0, 6, 3, 0));
	EXPECT_THAT(QuadCorners(list->GetBounds(1, nullptr)), ElementsAre(0, 0, 0, 3, 1, 0));

	struct Hit {
		uint32_t mIndex;
		float mX;
		float mY;
		bool mInside;
	};
	const Hit hits[] = {
		{1, 0.5f, 0.5f, true},
		{1, 2.5f, 0.5f, true},
		{1, 1.5f, 0.5f, false},
		// flips and hide do not move the quads tested
		{1 | KIVODeck::INDEX_X_FLIP | KIVODeck::INDEX_HIDE, 2.5f, 0.5f, true},
		{3 | KIVODeck::INDEX_X_FLIP, 0.5f, 2.5f, true},
		{3, 0.5f, 0.5f, false},
		{2, 0.5f, 0.5f, false},
	};
	for (const Hit& hit : hits) {
		EXPECT_EQ(list->ItemContains(hit.mIndex, nullptr, QXMetaVec2D<float>(hit.mX, hit.mY)), hit.mInside)
			<< std::hex << hit.mIndex << " at " << hit.mX << ", " << hit.mY;
	}

	// transformUV moves both UV quads and no bounds; transform moves all four quads
	ASSERT_EQ(Run("t = KIVOTransform.new() t:setLoc(1, 0) l:transformUV(t)"), 0);
	EXPECT_THAT(Drawn(*list, 3).at(0), ElementsAre(0, 3, 1, 1));
	EXPECT_THAT(QuadCorners(list->GetBounds()), ElementsAre(-6, -3, 0, 6, 3, 0));
	ASSERT_EQ(Run("l:transform(t)"), 0);
	EXPECT_THAT(Drawn(*list, 3).at(0), ElementsAre(1, 3, 1, 1));
	EXPECT_THAT(QuadCorners(list->GetBounds()), ElementsAre(-5, -3, 0, 5, 3, 0));

	// reserves refresh the deck box and refuse counts no index can name
	ASSERT_EQ(Run("l:reserveQuads(1)"), 0);
	EXPECT_THAT(QuadCorners(list->GetBounds()), ElementsAre(0, 0, 0, 0, 0, 0));
	for (const char* call : {"l:reserveLists(0x10000000)", "l:reservePairs(2^32)", "l:reserveQuads(0x10000000)",
			 "l:reserveUVQuads(1e20)"}) {
		EXPECT_THAT(mContext->RunCaptured(call), HasSubstr("cannot reserve")) << call;
	}
	EXPECT_TRUE(Drawn(*list, 1).empty());
}

namespace {

// The texture rect item index shows: the UVs of its top-left and
// bottom-right corners; empty when nothing was drawn.
std::vector<float> TileRect(const std::vector<std::vector<float>>& vertices) {
	if (vertices.size() < 3) return {};
	return {vertices[0][2], vertices[0][3], vertices[2][2], vertices[2][3]};
}

} // namespace

TEST_F(QuadDecksTest, ATileDeckShowsEachTileOfItsLayoutOnOneQuad) {
	ASSERT_EQ(Run("t = KIVOTileDeck2D.new()"), 0);
	KIVOTileDeck2D* tiles = Global<KIVOTileDeck2D>("t");
	ASSERT_NE(tiles, nullptr);
	EXPECT_EQ(tiles->GetContentMask(), 1u);
	// a new deck has no layout: width and height 0 draw nothing
	EXPECT_TRUE(Drawn(*tiles, 1).empty());
	ASSERT_EQ(Run("t:setSize(4, 0)"), 0);
	EXPECT_TRUE(Drawn(*tiles, 1).empty());

	struct Case {
		const char* mScript;
		uint32_t mShape;
		uint32_t mIndex;
		std::vector<float> mRect;
	};
	const Case cases[] = {
		{"t:setSize(4, 2)", KIVOGridSpace::RECT_SHAPE, 1, {0, 0, 0.25f, 0.5f}},
		{"t:setSize(4, 2)", KIVOGridSpace::RECT_SHAPE, 4, {0.75f, 0, 1, 0.5f}},
		{"t:setSize(4, 2)", KIVOGridSpace::RECT_SHAPE, 5, {0, 0.5f, 0.25f, 1}},
		{"t:setSize(4, 2)", KIVOGridSpace::RECT_SHAPE, 9, {0, 0, 0.25f, 0.5f}},
		// gaps between tiles
		{"t:setSize(4, 2, 0.25, 0.5, 0, 0, 0.2, 0.4)", KIVOGridSpace::RECT_SHAPE, 2, {0.25f, 0, 0.45f, 0.4f}},
		{"t:setSize(2, 2, 0.5, 0.5, 0.1, 0.2)", KIVOGridSpace::RECT_SHAPE, 4, {0.6f, 0.7f, 1.1f, 1.2f}},
		// staggered shapes move odd rows half a cell right
		{"t:setSize(4, 2)", KIVOGridSpace::DIAMOND_SHAPE, 5, {0.125f, 0.5f, 0.375f, 1}},
		{"t:setSize(4, 2)", KIVOGridSpace::HEX_SHAPE, 1, {0, 0, 0.25f, 0.5f}},
		{"t:setSize(4, 2)", KIVOGridSpace::OBLIQUE_SHAPE, 5, {0, 0.5f, 0.25f, 1}},
		// the middle half of the tile; mirrored left to right
		{"t:setSize(4, 2) t:setUVRect(-0.25, -0.25, 0.25, 0.25)", KIVOGridSpace::RECT_SHAPE, 1,
			{0.0625f, 0.125f, 0.1875f, 0.375f}},
		{"t:setSize(4, 2) t:setUVRect(0.5, -0.5, -0.5, 0.5)", KIVOGridSpace::RECT_SHAPE, 1, {0.25f, 0, 0, 0.5f}},
	};
	for (const Case& c : cases) {
		ASSERT_EQ(Run(std::string("t:setUVRect(-0.5, -0.5, 0.5, 0.5) ") + c.mScript), 0);
		tiles->SetShape(c.mShape);
		const std::vector<float> rect = TileRect(Drawn(*tiles, c.mIndex));
		ASSERT_EQ(rect.size(), 4u) << c.mScript;
		for (size_t i = 0; i < 4; ++i) {
			EXPECT_NEAR(rect[i], c.mRect[i], 1e-6f) << c.mScript << " item " << c.mIndex << " value " << i;
		}
	}

	// item 0 is address -1: column -1 of row 0; the flip mirrors the quad, not the tile
	tiles->SetShape(KIVOGridSpace::RECT_SHAPE);
	ASSERT_EQ(Run("t:setSize(4, 2) t:setUVRect(-0.5, -0.5, 0.5, 0.5)"), 0);
	EXPECT_THAT(TileRect(Drawn(*tiles, KIVODeck::INDEX_X_FLIP)), ElementsAre(-0.25f, 0, 0, 0.5f));
	EXPECT_THAT(Drawn(*tiles, 2 | KIVODeck::INDEX_X_FLIP).at(0), ElementsAre(0.5f, 0.5f, 0.25f, 0));
}

TEST_F(QuadDecksTest, ATileDeckKeepsItsBoundsAndSavesItsLayoutAndTexture) {
	ASSERT_EQ(Run("t = KIVOTileDeck2D.new() t:setRect(0, 0, 32, 32) t:setSize(4, 2) t:setUVRect(0, 0, 1, 1)"), 0);
	KIVOTileDeck2D* tiles = Global<KIVOTileDeck2D>("t");
	ASSERT_NE(tiles, nullptr);
	EXPECT_THAT(QuadCorners(tiles->GetBounds(7, nullptr)), ElementsAre(0, 0, 0, 32, 32, 0));
	EXPECT_THAT(QuadCorners(tiles->GetBounds()), ElementsAre(-32, -32, 0, 32, 32, 0));
	ASSERT_EQ(Run("t:setQuad(0, 1, 1, 1, 1, 0, 0, 0)"), 0);
	EXPECT_THAT(QuadCorners(tiles->GetBounds()), ElementsAre(-1, -1, 0, 1, 1, 0));

	// the layout and the texture come back; the quad does not
	ASSERT_EQ(Run("t:setSize(4, 2, 0.25, 0.5, 0, 0, 0.2, 0.4) tex = KIVOTexture.new() t:setTexture(tex) "
				  "copy = loadstring(KIVOSerializer.serializeToString(t))() "
				  "bare = loadstring(KIVOSerializer.serializeToString(KIVOTileDeck2D.new()))()"),
		0);
	KIVOTileDeck2D* copy = Global<KIVOTileDeck2D>("copy");
	ASSERT_NE(copy, nullptr);
	EXPECT_NE(copy->GetTexture(), nullptr);
	EXPECT_NE(copy->GetTexture(), tiles->GetTexture());
	EXPECT_EQ(copy->GetWidth(), 4);
	EXPECT_EQ(copy->GetHeight(), 2);
	EXPECT_FLOAT_EQ(copy->GetTileWidth(), 0.2f);
	EXPECT_THAT(QuadCorners(copy->GetBounds()), ElementsAre(-0.5f, -0.5f, 0, 0.5f, 0.5f, 0));
	EXPECT_THAT(TileRect(Drawn(*copy, 2)), ElementsAre(FloatNear(0.25f, 1e-6f), FloatNear(0, 1e-6f), FloatNear(0.45f, 1e-6f), FloatNear(0.4f, 1e-6f)));
	KIVOTileDeck2D* bare = Global<KIVOTileDeck2D>("bare");
	ASSERT_NE(bare, nullptr);
	EXPECT_EQ(bare->GetTexture(), nullptr);
	EXPECT_EQ(bare->GetWidth(), 0);
}
