#include "kivo-sim/decks/KIVOQuadBrush.h"
#include "kivo-sim/gfx/DrawCapture.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "kivo-sim/scene/RenderFixtures.h"
#include "kivo-sim/text/TextLayoutFixtures.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// A layout drawn into the headless context through the device's batch.
class KIVOTextLayoutDrawTest : public RenderTest {
protected:
	void SetUp() override {
		RenderTest::SetUp();
		ASSERT_EQ(Run(TextLayoutSetupScript()), 0);
		mLayout = std::make_unique<KIVOTextLayout>(*GlobalObject<KIVOScriptNode>("owner"));
		mLayout->SetStyle("", GlobalObject<KIVOTextStyle>("style"));
		mLayout->mFrame.Init(0, 0, 100, 100);
	}
	void TearDown() override {
		mLayout->ReleaseAll();
		mLayout.reset();
		RenderTest::TearDown();
	}

	// Each glyph's colour (of its first vertex) and the calls made.
	std::vector<uint32_t> Draw(DrawCapture& capture) {
		KIVOGfxDevice& device = *KIVOGfxDevice::Get();
		device.BindShaderPreset(KIVOShaderMgr::FONT_SHADER);
		device.SetPenRGBA(1, 1, 1, 0.5f);
		KIVOQuadBrush::BeginQuads(device);
		mLayout->DrawSprites();
		device.FlushBatch();
		std::vector<uint32_t> colors;
		for (const auto& draw : capture.mDraws) {
			for (size_t v = 0; v < draw.mVertices.size(); v += 6) colors.push_back(CapturedDraw::Color(draw.mVertices[v][6]));
		}
		return colors;
	}

	std::unique_ptr<KIVOTextLayout> mLayout;
};

} // namespace

TEST_F(KIVOTextLayoutDrawTest, ColoursChangeWithoutSplittingTheBatch) {
	mLayout->SetText("a<c:f00>bc</>d");
	mLayout->RebuildLayout();
	mLayout->SetHighlight(13, 14, 0xFF00FF00);
	{
		// the first draw uploads the page
		DrawCapture upload;
		Draw(upload);
	}
	DrawCapture capture;
	// white draws in the pen colour; the others are multiplied by it
	EXPECT_THAT(Draw(capture), ElementsAre(0x7FFFFFFFu, 0x7F0000FFu, 0x7F0000FFu, 0x7F00FF00u));
	EXPECT_EQ(capture.mDraws.size(), 1u);
	EXPECT_EQ(capture.Count("qglBindTexture"), 0u);
}

TEST_F(KIVOTextLayoutDrawTest, RevealDrawsTheFirstSpritesInStringOrder) {
	mLayout->SetText("abcd");
	mLayout->RebuildLayout();
	mLayout->mReveal = 3;
	DrawCapture capture;
	EXPECT_EQ(Draw(capture).size(), 3u);
}

TEST_F(KIVOTextLayoutDrawTest, PagesAreLookedUpThroughTheFontsCacheAtDrawTime) {
	mLayout->SetText("ab");
	mLayout->RebuildLayout();
	// the old cache and its page textures go; the sprites stay
	ASSERT_EQ(Run("font:setCache(KIVOGlyphCache.new()) cache = nil collectgarbage() collectgarbage()"), 0);
	DrawCapture capture;
	EXPECT_TRUE(Draw(capture).empty());
}
