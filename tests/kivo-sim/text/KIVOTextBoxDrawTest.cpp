#include "kivo-sim/gfx/DrawCapture.h"
#include "kivo-sim/scene/RenderFixtures.h"
#include "kivo-sim/AllocationCounter.h"
#include "kivo-sim/text/FreeTypeReference.h"
#include "kivo-sim/text/KIVOTextBox.h"
#include "kivo-sim/text/TextLayoutFixtures.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {

// DejaVu Sans through FreeType into a dynamic cache: "style" at 16 pixels
// in white and "red" the same in red.
std::string DejaVuStyles() {
	KIVOFont::RegisterLuaType();
	return std::string("font = KIVOFont.new() font:load('") + kDejaVuSans + "')\n"
		"font:setReader(KIVOFreeTypeFontReader.new()) font:setCache(KIVOGlyphCache.new())\n"
		"style = KIVOTextStyle.new() style:setFont(font) style:setSize(16)\n"
		"red = KIVOTextStyle.new() red:setFont(font) red:setSize(16) red:setColor(1, 0, 0)\n";
}

// Text boxes drawn through their own Draw in the headless context, a model
// unit to a pixel with y down from the top row: white text on black.
class KIVOTextBoxDrawTest : public RenderTest {
protected:
	void SetUp() override {
		RenderTest::SetUp();
		QXMetaMatrix4x4<float> identity, pixels;
		identity.Ident();
		pixels.Ident();
		pixels.m[0] = 2.0f / kWidth;
		pixels.m[5] = -2.0f / kHeight;
		pixels.m[12] = -1;
		pixels.m[13] = 1;
		KIVOGfxDevice* device = KIVOGfxDevice::Get();
		device->SetVertexTransform(KIVOGfxDevice::VIEW_TRANSFORM, identity);
		device->SetVertexTransform(KIVOGfxDevice::PROJ_TRANSFORM, pixels);
	}

	KIVOTextBox* MakeBox(const std::string& script) {
		EXPECT_EQ(Run(script), 0);
		mContext->Step(0.1);
		return GlobalObject<KIVOTextBox>("box");
	}

	// The worst difference between the screen and each sprite's glyph as
	// FreeType renders it, at the pen the layout gave it, in its colour, over
	// the glyphs drawn before it.
	ReferencePicture::Difference CompareWithFreeType(KIVOTextBox& box, const std::vector<uint32_t>& colors) {
		ReferenceFace face(16);
		EXPECT_TRUE(face.IsOpen());
		ReferencePicture expected(kWidth, kHeight);
		auto& sprites = box.GetSprites();
		EXPECT_EQ(sprites.GetTop(), colors.size());
		for (uint32_t i = 0; i < sprites.GetTop() && i < colors.size(); ++i) {
			const KIVOTextSprite& sprite = sprites[i];
			face.Draw(expected, sprite.mGlyph->mCode, static_cast<int>(sprite.mX), static_cast<int>(sprite.mY), colors[i]);
		}
		return expected.Compare([this](int x, int y) { return ReadPixel(x, kHeight - 1 - y); }, 0, 0, kWidth, kHeight);
	}

	std::vector<CapturedDraw> DrawBox(KIVOTextBox& box) {
		qglClearColor(0, 0, 0, 1);
		qglClear(QGL_CLEAR_COLOR_BUFFER_BIT);
		DrawCapture capture;
		box.Draw(KIVOProp::NO_SUBPRIM_ID);
		KIVOGfxDevice::Get()->FlushBatch();
		return capture.mDraws;
	}
};

} // namespace

TEST_F(KIVOTextBoxDrawTest, YFlipMirrorsTheFrameSoBaselinesReadUpright) {
	KIVOTextBox* box = MakeBox(std::string(TextLayoutSetupScript()) +
		"\nbox = KIVOTextBox.new() box:setStyle(style) box:setRect(0, 0, 100, 50) box:setString('ab')");
	ASSERT_NE(box, nullptr);
	std::vector<CapturedDraw> draws = DrawBox(*box);
	ASSERT_EQ(draws.size(), 1u);
	std::vector<float> ys;
	for (const auto& position : draws[0].Positions()) ys.push_back(position[1]);
	// the baseline at 10, the 12-high glyph hanging below it to 22 (clip y
	// falls as rows go down)
	EXPECT_FLOAT_EQ(*std::max_element(ys.begin(), ys.end()), 1 - 2 * 10.0f / kHeight);
	EXPECT_FLOAT_EQ(*std::min_element(ys.begin(), ys.end()), 1 - 2 * 22.0f / kHeight);

	ASSERT_EQ(Run("box:setYFlip(true)"), 0);
	mContext->Step(0.1);
	ys.clear();
	draws = DrawBox(*box);
	ASSERT_EQ(draws.size(), 1u);
	for (const auto& position : draws[0].Positions()) ys.push_back(position[1]);
	// y 10 of the frame (0, 0, 100, 50) is drawn at 40, the glyph's bottom at 28
	EXPECT_FLOAT_EQ(*std::min_element(ys.begin(), ys.end()), 1 - 2 * 40.0f / kHeight);
	EXPECT_FLOAT_EQ(*std::max_element(ys.begin(), ys.end()), 1 - 2 * 28.0f / kHeight);
}

TEST_F(KIVOTextBoxDrawTest, NothingIsDrawnHiddenOrUnrevealed) {
	KIVOTextBox* box = MakeBox(std::string(TextLayoutSetupScript()) +
		"\nbox = KIVOTextBox.new() box:setStyle(style) box:setRect(0, 0, 100, 50) box:setString('ab') box:setReveal(0)");
	EXPECT_TRUE(DrawBox(*box).empty());
	ASSERT_EQ(Run("box:setReveal(1)"), 0);
	const std::vector<CapturedDraw> draws = DrawBox(*box);
	ASSERT_EQ(draws.size(), 1u);
	EXPECT_EQ(draws[0].mVertices.size(), 6u);
	ASSERT_EQ(Run("box:revealAll() box:setVisible(false)"), 0);
	mContext->Step(0.1);
	EXPECT_TRUE(DrawBox(*box).empty());
}

TEST_F(KIVOTextBoxDrawTest, GlyphsMatchFreeTypesRenderingWhereTheLayoutPlacesThem) {
	KIVOTextBox* box = MakeBox(DejaVuStyles() + "box = KIVOTextBox.new() box:setStyle(style) box:setStyle('r', red) box:setRect(2, 1, 62, 31)\n"
		"box:setString('AVa<r>g</><c:0f0>k') box:setHighlight(1, 1, 0, 0, 1)");
	ASSERT_NE(box, nullptr);
	DrawBox(*box);

	const ReferencePicture::Difference worst =
		CompareWithFreeType(*box, {0xFFFF0000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00});
	EXPECT_LE(worst.mLevels, 2.0f) << "at (" << worst.mX << ", " << worst.mY << ")";
	// the pair 'AV' is kerned closer than the advance
	ReferenceFace face(16);
	ASSERT_LT(face.Kerning('A', 'V'), 0);
	auto& sprites = box->GetSprites();
	EXPECT_EQ(sprites[1].mX - sprites[0].mX, sprites[0].mGlyph->mAdvanceX + static_cast<float>(face.Kerning('A', 'V')));
}

TEST_F(KIVOTextBoxDrawTest, LoneGlyphsOnANewPageAndFullHeightGlyphsShowWhole) {
	// the first glyph of a fresh font opens the page alone; box drawing and
	// stacked accents fill the face's whole height, first and last ink rows
	const struct {
		const char* text;
		size_t glyphs;
	} cases[] = {
		{"0", 1},
		{"H", 1},
		{"00", 2},
		{"01", 2},
		// U+253C U+2551; U+01FA
		{"\xE2\x94\xBC\xE2\x95\x91", 2},
		{"\xC7\xBAg", 2},
	};
	for (const auto& c : cases) {
		KIVOTextBox* box = MakeBox(DejaVuStyles() + "box = KIVOTextBox.new() box:setStyle(style) box:setRect(2, 1, 62, 31)\n"
			"box:setString('" + c.text + "')");
		ASSERT_NE(box, nullptr);
		DrawBox(*box);
		const ReferencePicture::Difference worst = CompareWithFreeType(*box, std::vector<uint32_t>(c.glyphs, 0xFFFFFFFF));
		EXPECT_LE(worst.mLevels, 2.0f) << c.text << " at (" << worst.mX << ", " << worst.mY << ")";
	}
}

TEST_F(KIVOTextBoxDrawTest, DrawingALaidOutBoxAllocatesNothing) {
	AllocationCounter counter;
	if (!counter.IsInstalled()) GTEST_SKIP() << "allocations are counted through the sanitizer's hooks";
	// two lines, two sizes, markup colours and a highlight
	KIVOTextBox* box = MakeBox(DejaVuStyles() +
		"big = KIVOTextStyle.new() big:setFont(font) big:setSize(40)\n"
		"box = KIVOTextBox.new() box:setStyle(style) box:setStyle('r', red) box:setStyle('big', big)\n"
		"box:setRect(0, 0, 120, 100) box:setString('Hello <r>red</> <big>B</>ig\\n<c:0f0>wor</>ld')\n"
		"box:setHighlight(2, 3, 0, 0, 1)");
	ASSERT_NE(box, nullptr);
	ASSERT_GT(box->GetSprites().GetTop(), 10u);
	// the first draw uploads the page textures
	DrawBox(*box);
	counter.Start();
	box->Draw(KIVOProp::NO_SUBPRIM_ID);
	const size_t allocations = counter.Stop();
	KIVOGfxDevice::Get()->FlushBatch();
	EXPECT_EQ(allocations, 0u);
}
