#include "kivo-sim/text/KIVOBitmapFontPage.h"

#include "qx-util/streams/QXUtf8.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t RGB_MASK = 0x00FFFFFF;
constexpr int32_t NO_ROW = -1;

bool HasInk(uint32_t color) {
	return (color >> 24) != 0;
}

} // namespace

// A marker on a baseline row and the next one to its right: the columns
// between them, and the rows between the markers above and below the
// baseline in the first of those columns.
struct KIVOBitmapFontPage::CandidateCell {
	uint32_t mLeft;
	uint32_t mRight;
	uint32_t mBaseline;
	uint32_t mMarker;
	int32_t mTop;
	int32_t mBottom;
};

// Ink counts over the page, so that the ink box of any cell costs a few
// look-ups however many cells cover the same pixels.
class KIVOBitmapFontPage::InkCounts {
public:
	explicit InkCounts(const KIVOImage& image)
		: mStride(static_cast<size_t>(image.GetWidth()) + 1), mSums(mStride * (static_cast<size_t>(image.GetHeight()) + 1), 0) {
		for (uint32_t y = 0; y < image.GetHeight(); ++y) {
			uint32_t row = 0;
			for (uint32_t x = 0; x < image.GetWidth(); ++x) {
				row += HasInk(image.GetColor32(x, y)) ? 1 : 0;
				mSums[(y + 1) * mStride + x + 1] = mSums[y * mStride + x + 1] + row;
			}
		}
	}

	// The ink in [x0, x1) x [y0, y1).
	uint32_t Count(int x0, int y0, int x1, int y1) const {
		return At(x1, y1) - At(x0, y1) - At(x1, y0) + At(x0, y0);
	}

private:
	uint32_t At(int x, int y) const { return mSums[static_cast<size_t>(y) * mStride + static_cast<size_t>(x)]; }

	size_t mStride;
	std::vector<uint32_t> mSums;
};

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
	if (!length) return;

	const std::vector<CandidateCell> cells = FindCells();
	// counted once a cell is found
	std::optional<InkCounts> ink;

	for (const CandidateCell& cell : cells) {
		if (cell.mTop == NO_ROW || cell.mBottom == NO_ROW) continue;
		// a used-up string ends the scan at the next cell
		if (static_cast<size_t>(index) >= length) return;
		const uint32_t code = utf8_next_codepoint(codes.c_str(), &index);
		if (!code) return;

		QXMetaRect<int> box;
		box.Init(static_cast<int>(cell.mLeft), cell.mTop + 1, static_cast<int>(cell.mRight), cell.mBottom);
		KIVOBitmapGlyph& glyph = mGlyphs[code];
		if (!ink) ink.emplace(mImage);
		FitInkBox(glyph, box, *ink);
		glyph.mBase = static_cast<int32_t>(cell.mBaseline) - glyph.mSrcRect.yMin;
		if (glyph.mIsBlank) continue;
		const uint32_t boxHeight = static_cast<uint32_t>(glyph.mSrcRect.yMax - glyph.mSrcRect.yMin);
		if (boxHeight > mHeight) mHeight = boxHeight;
		if (glyph.mBase > 0 && static_cast<uint32_t>(glyph.mBase) > mAscent) mAscent = static_cast<uint32_t>(glyph.mBase);
	}
}

// Every cell with a width in scan order, with its top and bottom markers
// (NO_ROW where there is none). Colours compare by RGB alone. Each column
// that starts a cell is walked once down and once up, remembering the last
// row of each marker colour, so a page costs a few reads of each pixel
// however its markers are laid out.
std::vector<KIVOBitmapFontPage::CandidateCell> KIVOBitmapFontPage::FindCells() const {
	const uint32_t width = mImage.GetWidth();
	const uint32_t height = mImage.GetHeight();
	auto rgb = [&](uint32_t x, uint32_t y) { return mImage.GetColor32(x, y) & RGB_MASK; };
	const uint32_t background = rgb(0, 0);
	std::unordered_map<uint32_t, uint32_t> markerIds;
	std::vector<CandidateCell> cells;
	std::vector<uint32_t> cellsPerColumn(width, 0);
	for (uint32_t y = 0; y < height; ++y) {
		const uint32_t marker = rgb(0, y);
		if (marker == background) continue;
		const uint32_t id = markerIds.emplace(marker, static_cast<uint32_t>(markerIds.size())).first->second;
		uint32_t previous = 0;
		for (uint32_t x = 1; x < width; ++x) {
			if (rgb(x, y) != marker) continue;
			// a marker directly after a marker opens no cell
			if (previous && x > previous + 1) {
				cells.push_back(CandidateCell {previous + 1, x, y, id, NO_ROW, NO_ROW});
				++cellsPerColumn[previous + 1];
			}
			previous = x;
		}
	}
	if (cells.empty()) return cells;

	// the cells grouped by their first column, each group in scan order
	std::vector<uint32_t> groupStart(static_cast<size_t>(width) + 1, 0);
	for (uint32_t x = 0; x < width; ++x) groupStart[x + 1] = groupStart[x] + cellsPerColumn[x];
	std::vector<uint32_t> byColumn(cells.size());
	std::vector<uint32_t> fill(groupStart.begin(), groupStart.end() - 1);
	for (uint32_t i = 0; i < cells.size(); ++i) byColumn[fill[cells[i].mLeft]++] = i;

	std::vector<int32_t> lastRow(markerIds.size(), NO_ROW);
	auto markerId = [&](uint32_t color) {
		if (color == background) return NO_ROW;
		const auto found = markerIds.find(color);
		return found == markerIds.end() ? NO_ROW : static_cast<int32_t>(found->second);
	};
	for (uint32_t column = 1; column < width; ++column) {
		const uint32_t first = groupStart[column];
		const uint32_t last = groupStart[column + 1];
		if (first == last) continue;
		// downwards: the nearest marker at or above the baseline, never row 0
		std::fill(lastRow.begin(), lastRow.end(), NO_ROW);
		uint32_t next = first;
		for (uint32_t y = 1; y < height && next < last; ++y) {
			const int32_t id = markerId(rgb(column, y));
			if (id != NO_ROW) lastRow[static_cast<size_t>(id)] = static_cast<int32_t>(y);
			for (; next < last && cells[byColumn[next]].mBaseline == y; ++next) {
				cells[byColumn[next]].mTop = lastRow[cells[byColumn[next]].mMarker];
			}
		}
		// upwards: the nearest marker at or below it
		std::fill(lastRow.begin(), lastRow.end(), NO_ROW);
		uint32_t previous = last;
		for (uint32_t y = height; y-- > 0 && previous > first;) {
			const int32_t id = markerId(rgb(column, y));
			if (id != NO_ROW) lastRow[static_cast<size_t>(id)] = static_cast<int32_t>(y);
			for (; previous > first && cells[byColumn[previous - 1]].mBaseline == y; --previous) {
				cells[byColumn[previous - 1]].mBottom = lastRow[cells[byColumn[previous - 1]].mMarker];
			}
		}
	}
	return cells;
}

void KIVOBitmapFontPage::FitInkBox(KIVOBitmapGlyph& glyph, const QXMetaRect<int>& cell, const InkCounts& ink) const {
	glyph.mIsBlank = true;
	glyph.mSrcRect = cell;
	if (!ink.Count(cell.xMin, cell.yMin, cell.xMax, cell.yMax)) return;
	glyph.mIsBlank = false;
	// each edge is the first line in from that side that holds ink
	auto search = [](int low, int high, const auto& inkBefore) {
		// the least m in [low, high] with inkBefore(m)
		while (low < high) {
			const int middle = low + (high - low) / 2;
			if (inkBefore(middle)) {
				high = middle;
			} else {
				low = middle + 1;
			}
		}
		return low;
	};
	QXMetaRect<int> box;
	box.yMin = search(cell.yMin, cell.yMax, [&](int m) { return ink.Count(cell.xMin, cell.yMin, cell.xMax, m + 1) > 0; });
	box.yMax = search(cell.yMin, cell.yMax, [&](int m) { return ink.Count(cell.xMin, m, cell.xMax, cell.yMax) == 0; });
	box.xMin = search(cell.xMin, cell.xMax, [&](int m) { return ink.Count(cell.xMin, cell.yMin, m + 1, cell.yMax) > 0; });
	box.xMax = search(cell.xMin, cell.xMax, [&](int m) { return ink.Count(m, cell.yMin, cell.xMax, cell.yMax) == 0; });
	glyph.mSrcRect = box;
}
