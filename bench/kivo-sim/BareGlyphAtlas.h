#ifndef KIVO_BARE_GLYPH_ATLAS_H
#define KIVO_BARE_GLYPH_ATLAS_H

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstring>
#include <vector>

// The bare references' glyph cache: FreeType's bitmaps copied side by side
// into a 1024 x 1024 A8 picture, a new row when one is full.
class BareGlyphAtlas {
public:
	BareGlyphAtlas() : mPixels(1024 * 1024, 0) {}

	void Restart() { mCursorX = mCursorY = mRowHeight = 0; }

	void Blit(const FT_Bitmap& bitmap) {
		if (mCursorX + bitmap.width > 1024) {
			mCursorX = 0;
			mCursorY += mRowHeight;
			mRowHeight = 0;
		}
		for (unsigned row = 0; row < bitmap.rows && mCursorY + row < 1024; ++row) {
			memcpy(&mPixels[(mCursorY + row) * 1024 + mCursorX], bitmap.buffer + row * bitmap.pitch, bitmap.width);
		}
		mCursorX += bitmap.width;
		if (bitmap.rows > mRowHeight) mRowHeight = bitmap.rows;
	}

	const uint8_t* Pixels() const { return mPixels.data(); }

private:
	std::vector<uint8_t> mPixels;
	unsigned mCursorX = 0, mCursorY = 0, mRowHeight = 0;
};

#endif
