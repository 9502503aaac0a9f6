/*
 * Checks the bounds a surface deck derives from its surfaces, for single items and for the deck as
 * a whole, and that a prop showing such a deck issues no draw call. The fixture starts each test
 * with an empty deck under the script global s; scripts change it through that name, and the
 * assertions read the same object through mDeck. State builds up within a test, so an expected box
 * depends on the calls before it.
 */
#include "kivo-sim/decks/KIVOSurfaceDeck2D.h"
#include "kivo-sim/gfx/DrawCapture.h"
#include "kivo-sim/scene/KIVOProp.h"
#include "kivo-sim/scene/RenderFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Flattens a box to its minimum x, y, z and then its maximum, so that one matcher can compare all
// six numbers exactly.
std::vector<float> SurfaceCorners(const QXBox& box) {
	return {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
}

class SurfaceDeckTest : public RenderTest {
protected:
	void SetUp() override {
		RenderTest::SetUp();
		ASSERT_EQ(Run("s = KIVOSurfaceDeck2D.new()"), 0);
		mDeck = GlobalObject<KIVOSurfaceDeck2D>("s");
		ASSERT_NE(mDeck, nullptr);
	}

	KIVOSurfaceDeck2D* mDeck = nullptr;
};

} // namespace

TEST_F(SurfaceDeckTest, ItemBoundsGrowOverTheSurfacesAndRestartAtSurfaceOne) {
	EXPECT_EQ(mDeck->GetContentMask(), 6u);
	EXPECT_THAT(SurfaceCorners(mDeck->GetBounds(1, nullptr)), ElementsAre(0, 0, 0, 0, 0, 0));
	struct Step {
		const char* mScript;
		std::vector<float> mItemBounds;
	};
	// The steps run in order on one deck. Corners may be given in either order: 5, 1, 4, 4 is
	// taken as x 4 to 5 and y 1 to 4, which widens (2, 2)-(3, 3) to (2, 1)-(5, 4).
	const Step steps[] = {
		{"s:reserveSurfaceLists(1) s:reserveSurfaces(1, 2)", {0, 0, 0, 0, 0, 0}},
		{"s:setSurface(1, 1, 0, 0, 10, 0)", {0, 0, 0, 10, 0, 0}},
		{"s:setSurface(1, 2, 10, 0, 20, 5)", {0, 0, 0, 20, 5, 0}},
		// surface 1 starts the bounds afresh; surface 2 stays stored but out
		{"s:setSurface(1, 1, 2, 2, 3, 3)", {2, 2, 0, 3, 3, 0}},
		// a smaller later surface never shrinks them
		{"s:setSurface(1, 2, 2.5, 2.5, 2.5, 2.5)", {2, 2, 0, 3, 3, 0}},
		{"s:setSurface(1, 2, 5, 1, 4, 4)", {2, 1, 0, 5, 4, 0}},
		// new surfaces keep the brush's bounds until surface 1 is set again
		{"s:reserveSurfaces(1, 1)", {2, 1, 0, 5, 4, 0}},
		{"s:setSurface(1, 1, -1, -2, -3, -4)", {-3, -4, 0, -1, -2, 0}},
	};
	for (const Step& step : steps) {
		ASSERT_EQ(Run(step.mScript), 0);
		EXPECT_THAT(SurfaceCorners(mDeck->GetBounds(1, nullptr)), testing::ElementsAreArray(step.mItemBounds)) << step.mScript;
	}
	ASSERT_EQ(mDeck->BrushCount(), 1u);
	const KIVOSurfaceBrush2D& brush = mDeck->GetBrush(0);
	// The last reserve replaced two surfaces with one. Its corners are stored sorted: given as -1,
	// -2, -3, -4, they leave the smaller pair in mV1.
	ASSERT_EQ(brush.mEdges.Size(), 1u);
	EXPECT_EQ(brush.mEdges.Elem(0).mV1.x, -3);
	EXPECT_EQ(brush.mEdges.Elem(0).mV1.y, -4);

	// item numbers do not wrap; flips mirror the box
	EXPECT_THAT(SurfaceCorners(mDeck->GetBounds(2, nullptr)), ElementsAre(0, 0, 0, 0, 0, 0));
	// The flag alone carries item number 0, which names no item, so there is no box to mirror.
	EXPECT_THAT(SurfaceCorners(mDeck->GetBounds(KIVODeck::INDEX_X_FLIP, nullptr)), ElementsAre(0, 0, 0, 0, 0, 0));
	// Mirroring negates and swaps the x range, so -3 to -1 becomes 1 to 3, while y stays as it
	// was.
	EXPECT_THAT(SurfaceCorners(mDeck->GetBounds(1 | KIVODeck::INDEX_X_FLIP, nullptr)), ElementsAre(1, -4, 0, 3, -2, 0));
}

TEST_F(SurfaceDeckTest, TheDeckBoxHoldsTheOriginAndEveryBrushAndOnlySurfacesMakeItStale) {
	ASSERT_EQ(Run("s:reserveSurfaceLists(2) s:reserveSurfaces(2, 1) s:setSurface(2, 1, 50, 50, 60, 60)"), 0);
	// (0, 0)-(60, 60), mirrored through the origin
	EXPECT_THAT(SurfaceCorners(mDeck->GetBounds()), ElementsAre(-60, -60, 0, 60, 60, 0));
	// a surface index past the brush's surfaces stores nothing, but the box is asked again
	ASSERT_EQ(Run("s:setSurface(2, 2, 0, 0, 100, 100)"), 0);
	EXPECT_THAT(SurfaceCorners(mDeck->GetBounds(2, nullptr)), ElementsAre(50, 50, 0, 60, 60, 0));
	ASSERT_EQ(Run("s:reserveSurfaces(1, 1) s:setSurface(1, 1, -70, 0, 0, 0)"), 0);
	// Brush 1 reaches x -70, and mirroring carries that to both sides; y still comes from the 60
	// of brush 2.
	EXPECT_THAT(SurfaceCorners(mDeck->GetBounds()), ElementsAre(-70, -60, 0, 70, 60, 0));

	// indices out of range are passed over without a word
	const std::string output = mContext->RunCaptured("s:setSurface(3, 1, 0, 0, 500, 500) s:setSurface(0, 1, 0, 0, 500, 500)"
													 "s:reserveSurfaces(3, 4) s:reserveSurfaces(0, 4) s:setSurface(1, 0, 0, 0, 500, 500)");
	EXPECT_EQ(output, "");
	// Silence alone does not show that nothing was stored; a 500 taken in would have widened this
	// box.
	EXPECT_THAT(SurfaceCorners(mDeck->GetBounds()), ElementsAre(-70, -60, 0, 70, 60, 0));

	// counts no index can name are refused and leave no surfaces
	EXPECT_THAT(mContext->RunCaptured("s:reserveSurfaces(1, 0x10000000)"), HasSubstr("cannot reserve"));
	// The refused call also drops the surface that brush 1 held before it.
	EXPECT_EQ(mDeck->GetBrush(0).mEdges.Size(), 0u);
	EXPECT_THAT(mContext->RunCaptured("s:reserveSurfaceLists(2^32)"), HasSubstr("cannot reserve"));
	EXPECT_EQ(mDeck->BrushCount(), 0u);
	EXPECT_THAT(SurfaceCorners(mDeck->GetBounds(1, nullptr)), ElementsAre(0, 0, 0, 0, 0, 0));
}

TEST_F(SurfaceDeckTest, APropShowingASurfaceDeckDrawsNothing) {
	ASSERT_EQ(Run("s:reserveSurfaceLists(1) s:reserveSurfaces(1, 1) s:setSurface(1, 1, 0, 0, 1, 1)\n"
				  "p = KIVOProp.new() p:setDeck(s)"),
		0);
	KIVOProp* prop = GlobalObject<KIVOProp>("p");
	ASSERT_NE(prop, nullptr);
	DrawCapture capture;
	prop->Render();
	// Vertices may still be waiting in the device's batch after Render, so they are flushed before
	// the calls are counted.
	KIVOGfxDevice::Get()->FlushBatch();
	EXPECT_EQ(capture.Count("qglDrawArrays") + capture.Count("qglDrawElements"), 0u);
}
