#include "kivo-sim/text/KIVOBitmapFontPage.h"

#include "qx-util/QXUtf8.h"

#include <string>

namespace {

constexpr uint32_t RGB_MASK = 0x00FFFFFF;

bool HasInk(uint32_t color) {
	return (color >> 24) != 0;
}

} // namespace

// Colours compare by RGB alone: a marker's alpha does not matter.
uint32_t KIVOBitmapFontPage::ColorAt(uint32_t x, uint32_t y) const {
	return mImage.GetColor32(x, y) & RGB_MASK;
}

void KIVOBitmapFontPage::Load(const char* filename, const char* charCodes) {
	mGlyphs.clear();
	mImage.LoadFromFile(filename, 0);
	if (!mImage.HasBitmap()) return;
	mAscent = 0;
	mHeight = 0;

	// the decoder may read a few bytes past a cut-off sequence: pad with NULs
	std::string codes(charCodes ? charCodes : "");
	const size_t length = codes.size();
	codes.append(8, '\0');
	int index = 0;

	const uint32_t width = mImage.GetWidth();
	const uint32_t height = mImage.GetHeight();
	const uint32_t background = ColorAt(0, 0);
	for (uint32_t y = 0; y < height; ++y) {
		const uint32_t marker = ColorAt(0, y);
		if (marker == background) continue;
		for (uint32_t x = 1; x < width; ++x) {
			if (ColorAt(x, y) != marker) continue;
			// a used-up string ends the scan at the next cell: no need to look for it
			if (static_cast<size_t>(index) >= length) return;
			const QXMetaRect<int> cell = FindCell(x, y, marker);
			if (cell.xMax <= cell.xMin || cell.yMax <= cell.yMin) continue;
			const uint32_t code = utf8_next_codepoint(codes.c_str(), &index);
			if (!code) return;

			KIVOBitmapGlyph& glyph = mGlyphs[code];
			FitInkBox(glyph, cell);
			glyph.mBase = static_cast<int32_t>(y) - glyph.mSrcRect.yMin;
			if (glyph.mIsBlank) continue;
			const uint32_t boxHeight = static_cast<uint32_t>(glyph.mSrcRect.yMax - glyph.mSrcRect.yMin);
			if (boxHeight > mHeight) mHeight = boxHeight;
			if (glyph.mBase > 0 && static_cast<uint32_t>(glyph.mBase) > mAscent) mAscent = static_cast<uint32_t>(glyph.mBase);
		}
	}
}

QXMetaRect<int> KIVOBitmapFontPage::FindCell(uint32_t x, uint32_t y, uint32_t marker) const {
	QXMetaRect<int> none;
	none.Init(0, 0, 0, 0);
	const uint32_t width = mImage.GetWidth();
	const uint32_t height = mImage.GetHeight();

	const uint32_t left = x + 1;
	uint32_t right = left;
	while (right < width && ColorAt(right, y) != marker) ++right;
	// a marker followed by a marker: no width, and no need to look further
	if (right >= width || right == left) return none;

	// row 0 never holds a top marker
	uint32_t top = y;
	while (top >= 1 && ColorAt(left, top) != marker) --top;
	if (top < 1) return none;

	uint32_t bottom = y;
	while (bottom < height && ColorAt(left, bottom) != marker) ++bottom;
	if (bottom >= height) return none;

	QXMetaRect<int> cell;
	cell.Init(static_cast<int>(left), static_cast<int>(top + 1), static_cast<int>(right), static_cast<int>(bottom));
	return cell;
}

void KIVOBitmapFontPage::FitInkBox(KIVOBitmapGlyph& glyph, const QXMetaRect<int>& cell) const {
	glyph.mIsBlank = true;
	glyph.mSrcRect = cell;
	QXMetaRect<int> ink;
	for (int y = cell.yMin; y < cell.yMax; ++y) {
		for (int x = cell.xMin; x < cell.xMax; ++x) {
			if (!HasInk(mImage.GetColor32(static_cast<uint32_t>(x), static_cast<uint32_t>(y)))) continue;
			if (glyph.mIsBlank) {
				ink.Init(x, y, x + 1, y + 1);
				glyph.mIsBlank = false;
				continue;
			}
			if (x < ink.xMin) ink.xMin = x;
			if (x + 1 > ink.xMax) ink.xMax = x + 1;
			if (y + 1 > ink.yMax) ink.yMax = y + 1;
		}
	}
	if (!glyph.mIsBlank) glyph.mSrcRect = ink;
}
