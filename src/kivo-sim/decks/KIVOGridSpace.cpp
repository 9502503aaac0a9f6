#include "kivo-sim/decks/KIVOGridSpace.h"

#include "qx-util/QXSaturate.h"

#include <cmath>
#include <cstdint>

namespace {

// Cell arithmetic runs in 64 bits and comes back through here, so a range
// stretched to the ends of int by a huge location cannot overflow.
int ToCell(int64_t value) {
	return QXSaturate<int32_t>(static_cast<double>(value));
}

// A location over a cell size: a size of 0 gives an infinity or NaN, which
// saturate like any value out of range.
int64_t FloorToCell(float value) {
	return QXSaturate<int32_t>(std::floor(value));
}

// x rem size, plus size when negative; an axis without cells wraps to 0.
int64_t WrapAxis(int64_t value, int64_t size) {
	if (size == 0) return 0;
	int64_t wrapped = value % size;
	if (wrapped < 0) wrapped += size;
	return wrapped;
}

int ClampAxis(int value, int size) {
	const int64_t last = static_cast<int64_t>(size) - 1;
	if (value > last) return ToCell(last);
	if (value < 0) return 0;
	return value;
}

} // namespace

KIVOGridSpace::KIVOGridSpace() {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOGridSpace::~KIVOGridSpace() {
}

int KIVOGridSpace::GetCellCount() const {
	return ToCell(static_cast<int64_t>(mWidth) * mHeight);
}

bool KIVOGridSpace::IsValidCoord(const KIVOCellCoord& coord) const {
	return (coord.x >= 0) && (coord.x < mWidth) && (coord.y >= 0) && (coord.y < mHeight);
}

int KIVOGridSpace::GetCellAddr(int x, int y) const {
	if (!mWidth || !mHeight) return 0;
	return ToCell((WrapAxis(y, mHeight) * mWidth) + WrapAxis(x, mWidth));
}

KIVOCellCoord KIVOGridSpace::CellAddrToCoord(int addr) const {
	// truncated toward zero: a negative address gives negative coordinates
	const int64_t row = mWidth ? static_cast<int64_t>(addr) / mWidth : 0;
	const int64_t x = mWidth ? static_cast<int64_t>(addr) % mWidth : 0;
	const int64_t y = mHeight ? row % mHeight : 0;
	return KIVOCellCoord(ToCell(x), ToCell(y));
}

KIVOCellCoord KIVOGridSpace::WrapCoord(int x, int y) const {
	return KIVOCellCoord(ToCell(WrapAxis(x, mWidth)), ToCell(WrapAxis(y, mHeight)));
}

KIVOCellCoord KIVOGridSpace::ClampX(const KIVOCellCoord& coord) const {
	return KIVOCellCoord(ClampAxis(coord.x, mWidth), coord.y);
}

KIVOCellCoord KIVOGridSpace::ClampY(const KIVOCellCoord& coord) const {
	return KIVOCellCoord(coord.x, ClampAxis(coord.y, mHeight));
}

KIVOCellCoord KIVOGridSpace::LocToCoord(float x, float y) const {
	if (mShape != RECT_SHAPE) return KIVOCellCoord(0, 0);
	return KIVOCellCoord(ToCell(FloorToCell(x / mCellWidth)), ToCell(FloorToCell(y / mCellHeight)));
}

QXMetaVec2D<float> KIVOGridSpace::GetRectPoint(float x, float y, float width, float height, uint32_t position) {
	switch (position) {
		case TILE_LEFT_TOP:
			return QXMetaVec2D<float>(x, y);
		case TILE_RIGHT_TOP:
			return QXMetaVec2D<float>(x + width, y);
		case TILE_LEFT_BOTTOM:
			return QXMetaVec2D<float>(x, y + height);
		case TILE_RIGHT_BOTTOM:
			return QXMetaVec2D<float>(x + width, y + height);
		case TILE_LEFT_CENTER:
			return QXMetaVec2D<float>(x, y + (height * 0.5f));
		case TILE_RIGHT_CENTER:
			return QXMetaVec2D<float>(x + width, y + (height * 0.5f));
		case TILE_TOP_CENTER:
			return QXMetaVec2D<float>(x + (width * 0.5f), y);
		case TILE_BOTTOM_CENTER:
			return QXMetaVec2D<float>(x + (width * 0.5f), y + height);
		case TILE_CENTER:
		default:
			return QXMetaVec2D<float>(x + (width * 0.5f), y + (height * 0.5f));
	}
}

QXMetaVec2D<float> KIVOGridSpace::GetTileLoc(const KIVOCellCoord& coord, uint32_t position) const {
	const QXMetaRect<float> tile = GetTileRect(coord);
	return GetRectPoint(tile.xMin, tile.yMin, mTileWidth, mTileHeight, position);
}

QXMetaRect<float> KIVOGridSpace::GetTileRect(const KIVOCellCoord& coord) const {
	const float xMin = (static_cast<float>(coord.x) * mCellWidth) + mXOff + GetStagger(coord.y);
	const float yMin = (static_cast<float>(coord.y) * mCellHeight) + mYOff;
	QXMetaRect<float> rect;
	rect.Init(xMin, yMin, xMin + mTileWidth, yMin + mTileHeight);
	return rect;
}

QXMetaRect<float> KIVOGridSpace::GetCellRect(const KIVOCellCoord& coord) const {
	const float xMin = (static_cast<float>(coord.x) * mCellWidth) + GetStagger(coord.y);
	const float yMin = static_cast<float>(coord.y) * mCellHeight;
	QXMetaRect<float> rect;
	rect.Init(xMin, yMin, xMin + mCellWidth, yMin + mCellHeight);
	return rect;
}

QXMetaRect<float> KIVOGridSpace::GetGridRect() const {
	QXMetaRect<float> rect;
	rect.Init(0.0f, 0.0f, static_cast<float>(mWidth) * mCellWidth, static_cast<float>(mHeight) * mCellHeight);
	if (IsStaggered()) {
		// odd rows reach half a cell right, every row's tiles half a row out
		const float halfCellHeight = mCellHeight * 0.5f;
		rect.xMax += mCellWidth * 0.5f;
		rect.yMin -= halfCellHeight;
		rect.yMax += halfCellHeight;
	}
	return rect;
}

bool KIVOGridSpace::GetCellRangeInRect(const QXMetaRect<float>& rect, KIVOCellCoord& c0, KIVOCellCoord& c1,
	const QXMetaRect<float>& itemRect) const {
	if (std::isnan(rect.xMin) || std::isnan(rect.xMax) || std::isnan(rect.yMin) || std::isnan(rect.yMax)) {
		c0 = KIVOCellCoord(0, 0);
		c1 = KIVOCellCoord(-1, -1);
		return false;
	}
	QXMetaRect<float> view = rect;
	view.Bless();
	QXMetaRect<float> items = itemRect;
	items.Bless();

	// an item reaching past ±0.5 (a tile's edge) shows from cells further out
	int64_t x0 = FloorToCell((view.xMin / mCellWidth) - ((2.0f * items.xMax) - 1.0f));
	int64_t y0 = FloorToCell((view.yMin / mCellHeight) - ((2.0f * items.yMax) - 1.0f));
	const int64_t x1 = FloorToCell((view.xMax / mCellWidth) + ((-2.0f * items.xMin) - 1.0f));
	int64_t y1 = FloorToCell((view.yMax / mCellHeight) + ((-2.0f * items.yMin) - 1.0f));

	if (IsStaggered()) {
		--x0;
		--y0;
		++y1;
	}
	if (mShape == OBLIQUE_SHAPE) --x0;

	c0 = KIVOCellCoord(ToCell(x0), ToCell(y0));
	c1 = KIVOCellCoord(ToCell(x1), ToCell(y1));
	if (!(mRepeat & REPEAT_X)) {
		c0 = ClampX(c0);
		c1 = ClampX(c1);
	}
	if (!(mRepeat & REPEAT_Y)) {
		c0 = ClampY(c0);
		c1 = ClampY(c1);
	}
	return true;
}
