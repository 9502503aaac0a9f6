#include "kivo-sim/decks/KIVOBoundsDeck.h"
#include "kivo-sim/decks/KIVOGfxQuad2D.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// x, y, z of min then max
std::vector<float> Corners(const QXBox& box) {
	return {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
}

} // namespace

TEST(BoundsDeck, ItemsReachTheirBoxesThroughTheIndexMap) {
	// each script follows "b = KIVOBoundsDeck.new()"; then the item's box
	struct Case {
		const char* mScript;
		uint32_t mIndex;
		std::vector<float> mBox;
	};
	const char* twoBoxesThreeEntries = "b:reserveBounds(2) b:reserveIndices(3) b:setBounds(2, 0, 0, 0, 4, 2, 1) ";
	const Case cases[] = {
		{"", 1, {0, 0, 0, 0, 0, 0}},
		{"b:reserveBounds(2)", 1, {0, 0, 0, 0, 0, 0}},
		{"b:reserveIndices(2)", 1, {0, 0, 0, 0, 0, 0}},
		// a box before it is set: ordered, -0.5 .. 0.5 on every axis
		{"b:reserveBounds(1) b:reserveIndices(1)", 1, {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}},
		{twoBoxesThreeEntries, 2, {0, 0, 0, 4, 2, 1}},
		{twoBoxesThreeEntries, 5, {0, 0, 0, 4, 2, 1}},
		// entry 3 names box 3, which wraps to box 1
		{twoBoxesThreeEntries, 3, {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}},
		{"b:reserveBounds(1) b:reserveIndices(1) b:setBounds(1, 4, 2, 1, 0, 0, 0)", 1, {0, 0, 0, 4, 2, 1}},
		{"b:reserveBounds(2) b:reserveIndices(1) b:setBounds(2, 1, 1, 1, 2, 2, 2) b:setIndex(1, 2)", 1,
			{1, 1, 1, 2, 2, 2}},
		{"b:reserveBounds(2) b:reserveIndices(1) b:setBounds(2, 1, 1, 1, 2, 2, 2) b:setIndex(1, 2) b:setIndex(1)", 1,
			{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}},
		// out of range: silently nothing
		{"b:reserveBounds(1) b:reserveIndices(1) b:setBounds(2, 1, 1, 1, 2, 2, 2) b:setBounds(0, 1, 1, 1, 2, 2, 2) "
		 "b:setIndex(2, 5) b:setIndex(0, 5)",
			1, {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}},
		// missing numbers read 0
		{"b:reserveBounds(1) b:reserveIndices(1) b:setBounds(1, 3)", 1, {0, 0, 0, 3, 0, 0}},
		// the flips of the index mirror the box
		{twoBoxesThreeEntries, 2 | KIVODeck::INDEX_X_FLIP, {-4, 0, 0, 0, 2, 1}},
	};
	for (const Case& c : cases) {
		SimTestContext context;
		const std::string output = context.RunCaptured(std::string("b = KIVOBoundsDeck.new() ") + c.mScript);
		EXPECT_EQ(output, "") << c.mScript;
		KIVOBoundsDeck* deck = GlobalObject<KIVOBoundsDeck>("b");
		ASSERT_NE(deck, nullptr);
		EXPECT_EQ(deck->GetContentMask(), 0xFFFFFFFFu);
		EXPECT_EQ(Corners(deck->GetBounds(c.mIndex, nullptr)), c.mBox) << c.mScript << " item " << c.mIndex;
	}
}

TEST(BoundsDeck, TheDeckBoxTakesEveryBoxAndFollowsReserves) {
	SimTestContext context;
	ASSERT_EQ(context.Run("b = KIVOBoundsDeck.new() b:reserveBounds(2) b:reserveIndices(1) "
						  "b:setBounds(1, 1, 1, 0, 2, 2, 0) b:setBounds(2, -3, 0, 0, -2, 1, 0)"),
		0);
	KIVOBoundsDeck* deck = GlobalObject<KIVOBoundsDeck>("b");
	ASSERT_NE(deck, nullptr);
	EXPECT_THAT(Corners(deck->GetBounds()), ElementsAre(-3, -2, 0, 3, 2, 0));
	// a stale box would keep the old boxes after they are replaced
	ASSERT_EQ(context.Run("b:reserveBounds(1)"), 0);
	EXPECT_THAT(Corners(deck->GetBounds()), ElementsAre(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));

	for (const char* call : {"b:reserveBounds(0x10000000)", "b:reserveIndices(2^33)"}) {
		ASSERT_EQ(context.Run("b:reserveBounds(1) b:reserveIndices(1)"), 0);
		EXPECT_THAT(context.RunCaptured(call), HasSubstr("cannot reserve")) << call;
		EXPECT_EQ(deck->BoundsCount() * deck->IndexCount(), 0u) << call;
		EXPECT_THAT(Corners(deck->GetBounds(1, nullptr)), ElementsAre(0, 0, 0, 0, 0, 0)) << call;
	}
}

TEST(BoundsDeck, OnlyABoundsDeckStandsInForAnothersItems) {
	SimTestContext context;
	ASSERT_EQ(context.Run("b = KIVOBoundsDeck.new() b:reserveBounds(2) b:reserveIndices(2) "
						  "b:setBounds(2, 0, 0, 0, 4, 2, 0) q = KIVOGfxQuad2D.new() q:setBoundsDeck(b)"),
		0);
	KIVOGfxQuad2D* quad = GlobalObject<KIVOGfxQuad2D>("q");
	ASSERT_NE(quad, nullptr);
	EXPECT_THAT(Corners(quad->GetBounds(2 | KIVODeck::INDEX_Y_FLIP, nullptr)), ElementsAre(0, -2, 0, 4, 0, 0));
	// the deck box stays the quad's own
	EXPECT_THAT(Corners(quad->GetBounds()), ElementsAre(-0.5f, -0.5f, 0, 0.5f, 0.5f, 0));

	// another kind of deck is a bad cast and clears it; so does nil
	EXPECT_THAT(context.RunCaptured("q:setBoundsDeck(KIVOGfxQuad2D.new())"), HasSubstr("Bad cast"));
	EXPECT_EQ(quad->GetBoundsDeck(), nullptr);
	ASSERT_EQ(context.Run("q:setBoundsDeck(b) q:setBoundsDeck(nil)"), 0);
	EXPECT_EQ(quad->GetBoundsDeck(), nullptr);
}
