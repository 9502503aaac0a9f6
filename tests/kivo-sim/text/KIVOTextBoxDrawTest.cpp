#include "kivo-sim/gfx/DrawCapture.h"
#include "kivo-sim/scene/RenderFixtures.h"
#include "kivo-sim/text/KIVOTextBox.h"
#include "kivo-sim/text/TextLayoutFixtures.h"

#include <gmock/gmock.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

using ::testing::ElementsAre;

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct FreeTypeFace {
	FreeTypeFace() {
		if (FT_Init_FreeType(&mLibrary) == 0 && FT_New_Face(mLibrary, kDejaVu, 0, &mFace) != 0) mFace = nullptr;
	}
	~FreeTypeFace() {
		if (mFace) FT_Done_Face(mFace);
		if (mLibrary) FT_Done_FreeType(mLibrary);
	}
	FT_Library mLibrary = nullptr;
	FT_Face mFace = nullptr;
};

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

	std::vector<CapturedDraw> DrawBox(KIVOTextBox& box) {
		qglClearColor(0, 0, 0, 1);
		qglClear(QGL_CLEAR_COLOR_BUFFER_BIT);
		DrawCapture capture;
		box.Draw(KIVOProp::NO_SUBPRIM_ID);
		KIVOGfxDevice::Get()->FlushBatch();
		return capture.mDraws;
	}

	// Red of the pixel at model (x, y): rows count down from the top.
	int Coverage(int x, int y) { return static_cast<int>(ReadPixel(x, kHeight - 1 - y) & 0xFF); }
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
	KIVOFont::RegisterLuaType();
	KIVOTextBox* box = MakeBox(std::string("font = KIVOFont.new() font:load('") + kDejaVu + "')\n"
		"font:setReader(KIVOFreeTypeFontReader.new()) font:setCache(KIVOGlyphCache.new())\n"
		"style = KIVOTextStyle.new() style:setFont(font) style:setSize(16)\n"
		"red = KIVOTextStyle.new() red:setFont(font) red:setSize(16) red:setColor(1, 0, 0)\n"
		"box = KIVOTextBox.new() box:setStyle(style) box:setStyle('r', red) box:setRect(2, 1, 62, 31)\n"
		"box:setString('AVa<r>g</><c:0f0>k') box:setHighlight(1, 1, 0, 0, 1)");
	ASSERT_NE(box, nullptr);
	DrawBox(*box);

	FreeTypeFace ft;
	FT_Face face = ft.mFace;
	ASSERT_NE(face, nullptr);
	FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
	// what the screen should hold per channel: each glyph's own bitmap at
	// the pen the layout gave it, in the colour markup and highlights give
	std::vector<int> expected(kWidth * kHeight * 3, 0);
	auto& sprites = box->GetSprites();
	ASSERT_EQ(sprites.GetTop(), 5u);
	const uint32_t colors[] = {0xFFFF0000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00};
	for (uint32_t i = 0; i < sprites.GetTop(); ++i) {
		const KIVOTextSprite& sprite = sprites[i];
		ASSERT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, sprite.mGlyph->mCode), FT_LOAD_NO_BITMAP), 0);
		face->glyph->outline.flags &= ~FT_OUTLINE_OVERLAP;
		ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
		const FT_Bitmap& bitmap = face->glyph->bitmap;
		for (unsigned row = 0; row < bitmap.rows; ++row) {
			for (unsigned column = 0; column < bitmap.width; ++column) {
				const int x = static_cast<int>(sprite.mX) + face->glyph->bitmap_left + static_cast<int>(column);
				// the reader writes span line l at the cell's pen row minus l, and
				// line 0 lies above the baseline: rows land one below the bitmap's
				const int y = static_cast<int>(sprite.mY) - face->glyph->bitmap_top + 1 + static_cast<int>(row);
				if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
				for (int channel = 0; channel < 3; ++channel) {
					const int level = bitmap.buffer[row * bitmap.pitch + column] * ((colors[i] >> (channel * 8)) & 0xFF) / 255;
					expected[(y * kWidth + x) * 3 + channel] = std::min(255, expected[(y * kWidth + x) * 3 + channel] + level);
				}
			}
		}
	}
	// the pair 'AV' is kerned closer than the advance
	FT_Vector kern;
	FT_Get_Kerning(face, FT_Get_Char_Index(face, 'A'), FT_Get_Char_Index(face, 'V'), FT_KERNING_DEFAULT, &kern);
	ASSERT_LT(kern.x, 0);
	EXPECT_EQ(sprites[1].mX - sprites[0].mX, sprites[0].mGlyph->mAdvanceX + static_cast<float>(kern.x >> 6));

	// the cache's span rendering and FreeType's bitmap rendering of one
	// outline may differ by a few levels at edge pixels
	int worst = 0;
	size_t beyondTwo = 0;
	for (int y = 0; y < kHeight; ++y) {
		for (int x = 0; x < kWidth; ++x) {
			const uint32_t pixel = ReadPixel(x, kHeight - 1 - y);
			for (int channel = 0; channel < 3; ++channel) {
				const int diff = std::abs(static_cast<int>((pixel >> (channel * 8)) & 0xFF) - expected[(y * kWidth + x) * 3 + channel]);
				worst = std::max(worst, diff);
				if (diff > 2) ++beyondTwo;
			}
		}
	}
	EXPECT_LE(worst, 8);
	EXPECT_LE(beyondTwo, 4u) << "worst " << worst;
}
