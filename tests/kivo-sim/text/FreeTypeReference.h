#ifndef FREE_TYPE_REFERENCE_H
#define FREE_TYPE_REFERENCE_H

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// What the screen should hold, y down, one float per channel (red, green,
// blue) so that rounding happens once, in the comparison.
class ReferencePicture {
public:
	ReferencePicture(int width, int height) : mWidth(width), mHeight(height), mChannels(width * height * 3, 0.0f) {}

	// The font shader's colour times coverage, over what is there with the
	// normal (premultiplied) blend: overlapping glyphs do not add up.
	void Blend(int x, int y, uint32_t color, int coverage) {
		if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
		const float alpha = static_cast<float>(coverage) / 255.0f;
		for (int channel = 0; channel < 3; ++channel) {
			float& value = mChannels[(y * mWidth + x) * 3 + channel];
			value = static_cast<float>((color >> (channel * 8)) & 0xFF) * alpha + value * (1.0f - alpha);
		}
	}

	float At(int x, int y, int channel) const { return mChannels[(y * mWidth + x) * 3 + channel]; }

	// The pixel that differs most, in any channel, from what a screen holds
	// in [x0, x1) x [y0, y1): screen(x, y) gives its packed RGBA, red low.
	struct Difference {
		float mLevels = 0;
		int mX = -1;
		int mY = -1;
	};
	Difference Compare(const std::function<uint32_t(int, int)>& screen, int x0, int y0, int x1, int y1) const {
		Difference worst;
		for (int y = y0; y < y1; ++y) {
			for (int x = x0; x < x1; ++x) {
				const uint32_t pixel = screen(x, y);
				for (int channel = 0; channel < 3; ++channel) {
					const float levels = std::fabs(static_cast<float>((pixel >> (channel * 8)) & 0xFF) - At(x, y, channel));
					if (levels > worst.mLevels) worst = Difference {levels, x, y};
				}
			}
		}
		return worst;
	}

	int mWidth;
	int mHeight;
	std::vector<float> mChannels;
};

// DejaVu Sans at one pixel size, asked of FreeType directly: the metrics the
// layout should use and the coverage FreeType's own glyph rendering gives.
class ReferenceFace {
public:
	explicit ReferenceFace(float size) {
		if (FT_Init_FreeType(&mLibrary) != 0) return;
		if (FT_New_Face(mLibrary, kDejaVuSans, 0, &mFace) != 0) {
			mFace = nullptr;
			return;
		}
		FT_Set_Char_Size(mFace, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72);
		const FT_Size_Metrics& metrics = mFace->size->metrics;
		mAscent = static_cast<int>(metrics.ascender >> 6);
		mHeight = static_cast<int>(metrics.height >> 6);
		const FT_Pos yMax = FT_MulFix(mFace->bbox.yMax, metrics.y_scale);
		const FT_Pos yMin = FT_MulFix(mFace->bbox.yMin, metrics.y_scale);
		mFaceHeight = static_cast<int>((yMax >> 6) - (yMin >> 6));
	}
	~ReferenceFace() {
		if (mFace) FT_Done_Face(mFace);
		if (mLibrary) FT_Done_FreeType(mLibrary);
	}
	ReferenceFace(const ReferenceFace&) = delete;
	ReferenceFace& operator=(const ReferenceFace&) = delete;

	bool IsOpen() const { return mFace != nullptr; }
	// line ascent and line height in whole pixels
	int Ascent() const { return mAscent; }
	int Height() const { return mHeight; }

	int Kerning(uint32_t left, uint32_t right) const {
		FT_Vector delta {};
		FT_Get_Kerning(mFace, FT_Get_Char_Index(mFace, left), FT_Get_Char_Index(mFace, right), FT_KERNING_DEFAULT, &delta);
		return static_cast<int>(delta.x >> 6);
	}

	// The pen x of each byte of an ASCII line starting at penX: advances
	// plus the kerning of every pair, spaces included.
	std::vector<int> PlaceLine(const std::string& text, int penX) {
		std::vector<int> pens;
		for (size_t i = 0; i < text.size(); ++i) {
			const uint32_t code = static_cast<unsigned char>(text[i]);
			if (i) penX += Kerning(static_cast<unsigned char>(text[i - 1]), code);
			pens.push_back(penX);
			Load(code);
			penX += static_cast<int>(mFace->glyph->metrics.horiAdvance >> 6);
		}
		return pens;
	}

	// The glyph with its pen at (penX, baseline) as FreeType renders it into
	// a bitmap and places it: its top row bitmap top rows above the baseline
	// (scanline l covers [l, l + 1) upwards, so it lands on row
	// baseline - l - 1), kept to the quad the glyph is drawn with: its width
	// from its bearing x, the face's height from its bearing y.
	void Draw(ReferencePicture& picture, uint32_t code, int penX, int baseline, uint32_t color) {
		Load(code);
		const FT_GlyphSlot slot = mFace->glyph;
		const int left = penX + static_cast<int>(slot->metrics.horiBearingX >> 6);
		const int right = left + static_cast<int>(slot->metrics.width >> 6);
		const int top = baseline - static_cast<int>(slot->metrics.horiBearingY >> 6);
		const int bottom = top + mFaceHeight;
		if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
		const FT_Bitmap& bitmap = slot->bitmap;
		for (unsigned row = 0; row < bitmap.rows; ++row) {
			const int y = baseline - slot->bitmap_top + static_cast<int>(row);
			if (y < top || y >= bottom) continue;
			for (unsigned column = 0; column < bitmap.width; ++column) {
				const int x = penX + slot->bitmap_left + static_cast<int>(column);
				if (x >= left && x < right) picture.Blend(x, y, color, bitmap.buffer[row * bitmap.pitch + column]);
			}
		}
	}

private:
	void Load(uint32_t code) { FT_Load_Glyph(mFace, FT_Get_Char_Index(mFace, code), FT_LOAD_NO_BITMAP); }

	FT_Library mLibrary = nullptr;
	FT_Face mFace = nullptr;
	int mAscent = 0;
	int mHeight = 0;
	int mFaceHeight = 0;
};

#endif
