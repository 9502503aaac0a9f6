/*
 * Converts between locations, cell coordinates and cell addresses for rectangular, oblique,
 * diamond and hexagonal grids, and gives scripts access to it. The results are computed from the
 * layout fields at each call. Cells count from 0 here and from 1 in scripts; ScriptCell and
 * PushCell shift between the two. A new layout follows a fixed order: AcceptsSize is asked, the
 * fields are written, and OnSizeChanged comes last so that derived grids can size their arrays.
 * Tiles are placed apart from cells, with an offset and a size of their own.
 */
#include "kivo-sim/decks/KIVOGridSpace.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "qx-util/maths/QXSaturate.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Cell arithmetic runs in 64 bits and comes back through here, so a range
// stretched to the ends of int by a huge location cannot overflow.
int ToCell(int64_t value) {
	// A double holds integers exactly up to 2^53. Larger products may be rounded, but they are far
	// past int and saturate either way.
	return QXSaturate<int32_t>(static_cast<double>(value));
}

// A location over a cell size: a size of 0 gives an infinity or NaN, which
// saturate like any value out of range.
int64_t FloorToCell(float value) {
	// Rounded down, not toward zero: -0.5 belongs to cell -1, while a plain cast would make cell 0
	// two cells wide. The result fits an int, so callers can add small steps to it in 64 bits.
	return QXSaturate<int32_t>(std::floor(value));
}

// x rem size, plus size when negative; an axis without cells wraps to 0.
int64_t WrapAxis(int64_t value, int64_t size) {
	// Stops a division by zero. With 10 cells, 23 wraps to 3, and -1 leaves remainder -1, which
	// becomes 9.
	if (size == 0) return 0;
	int64_t wrapped = value % size;
	if (wrapped < 0) wrapped += size;
	return wrapped;
}

// With 10 cells, 12 becomes 9 and -3 becomes 0.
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

// The product is taken in 64 bits and saturates: 100000 x 100000 cells report 2147483647.
int KIVOGridSpace::GetCellCount() const {
	return ToCell(static_cast<int64_t>(mWidth) * mHeight);
}

// Takes the coordinates as they are, whatever the repeat flags say. On a grid without cells no
// coordinate is valid.
bool KIVOGridSpace::IsValidCoord(const KIVOCellCoord& coord) const {
	return (coord.x >= 0) && (coord.x < mWidth) && (coord.y >= 0) && (coord.y < mHeight);
}

// Addresses run row by row from 0. Both axes wrap first, whatever the repeat flags: on a 10 x 5
// grid (-1, 2) becomes (9, 2), address 29. An empty grid gives 0, the same as its first cell
// would.
int KIVOGridSpace::GetCellAddr(int x, int y) const {
	if (!mWidth || !mHeight) return 0;
	return ToCell((WrapAxis(y, mHeight) * mWidth) + WrapAxis(x, mWidth));
}

// Undoes GetCellAddr for addresses inside the grid. Past the end the row wraps: on a 4 x 3 grid
// address 13 is row 3, which becomes row 0, so the cell is (1, 0). Address -1 gives (-1, 0), not
// the last cell.
KIVOCellCoord KIVOGridSpace::CellAddrToCoord(int addr) const {
	// truncated toward zero: a negative address gives negative coordinates
	const int64_t row = mWidth ? static_cast<int64_t>(addr) / mWidth : 0;
	const int64_t x = mWidth ? static_cast<int64_t>(addr) % mWidth : 0;
	const int64_t y = mHeight ? row % mHeight : 0;
	return KIVOCellCoord(ToCell(x), ToCell(y));
}

// Wraps both axes without asking the repeat flags: on a 10 x 5 grid (12, -1) becomes (2, 4).
KIVOCellCoord KIVOGridSpace::WrapCoord(int x, int y) const {
	return KIVOCellCoord(ToCell(WrapAxis(x, mWidth)), ToCell(WrapAxis(y, mHeight)));
}

KIVOCellCoord KIVOGridSpace::ClampX(const KIVOCellCoord& coord) const {
	return KIVOCellCoord(ClampAxis(coord.x, mWidth), coord.y);
}

KIVOCellCoord KIVOGridSpace::ClampY(const KIVOCellCoord& coord) const {
	return KIVOCellCoord(coord.x, ClampAxis(coord.y, mHeight));
}

// The result is neither wrapped nor clamped, so it can lie outside the grid. The tile offset plays
// no part: the location is matched with cells, not with drawn tiles.
KIVOCellCoord KIVOGridSpace::LocToCoord(float x, float y) const {
	// cells of no size hold no location but the first cell
	if ((mCellWidth == 0.0f) || (mCellHeight == 0.0f)) return KIVOCellCoord(0, 0);
	switch (mShape) {
		case RECT_SHAPE:
			return KIVOCellCoord(ToCell(FloorToCell(x / mCellWidth)), ToCell(FloorToCell(y / mCellHeight)));
		case OBLIQUE_SHAPE: {
			// With cells of 10 x 10, location (12, 7) lies in box 1 at 0.2 across and 0.7 down.
			// That is past the diagonal, so it belongs to cell (0, 0).
			const float xs = x / mCellWidth;
			const float ys = y / mCellHeight;
			const float fx = std::floor(xs);
			const float fy = std::floor(ys);
			int64_t cx = FloorToCell(xs);
			// above the cell's diagonal lies the cell on the left
			if ((ys - fy) > (xs - fx)) --cx;
			return KIVOCellCoord(ToCell(cx), ToCell(FloorToCell(ys)));
		}
		case DIAMOND_SHAPE:
			return StaggeredLocToCoord(x, y, 0.0f, 4.0f);
		case HEX_SHAPE:
			return StaggeredLocToCoord(x, y, 2.0f, 10.0f);
		default:
			return KIVOCellCoord(0, 0);
	}
}

// Finds the row's box first, then moves to a cell of the row above or below if the location lies
// in a cut corner. Halfway down the box the cell spans units a to b: the full 4 for a diamond, 2
// to 10 of 12 for a hexagon, with cells of the neighbouring rows filling the gap. The cell sizes
// must not be 0, which LocToCoord checks.
KIVOCellCoord KIVOGridSpace::StaggeredLocToCoord(float x, float y, float a, float b) const {
	float xs = x / mCellWidth;
	const float ys = y / mCellHeight;
	const float fy = std::floor(ys);
	const int64_t cy = FloorToCell(ys);
	// The column change that goes with a move to the neighbouring row. From an even row the cells
	// above and below are at columns -1 and 0, from an odd row at 0 and 1, as odd rows sit half a
	// cell to the right.
	int64_t leftStep = -1;
	int64_t rightStep = 0;
	if (cy & 1) {
		xs -= 0.5f;
		leftStep = 0;
		rightStep = 1;
	}
	const float fx = std::floor(xs);
	int64_t cx = FloorToCell(xs);
	// the box is a + b units across and 2 down; the slanted edges cut its corners
	const float lx = (xs - fx) * (a + b);
	// Runs from -1 at the top of the row to 1 at its bottom, with 0 in the middle where the cell
	// is widest.
	const float ly = ((ys - fy) * 2.0f) - 1.0f;
	int64_t dx = 0;
	int64_t dy = 0;
	// For a diamond of 10 x 10 cells, location (1, 1) gives lx 0.4 and ly -0.8. Since -0.8 is
	// below 0 - 0.4 it lies in the upper left corner, and the result is cell (-1, -1).
	if (lx < (a + 1.0f)) {
		if ((ly < 0.0f) && (ly < (a - lx))) {
			dx = leftStep;
			dy = -1;
		} else if ((ly >= 0.0f) && (ly > (lx - a))) {
			dx = leftStep;
			dy = 1;
		}
	} else if (lx > (b - 1.0f)) {
		if ((ly < 0.0f) && (ly < (lx - b))) {
			dx = rightStep;
			dy = -1;
		} else if ((ly >= 0.0f) && (ly > (b - lx))) {
			dx = rightStep;
			dy = 1;
		}
	}
	cx += dx;
	return KIVOCellCoord(ToCell(cx), ToCell(cy + dy));
}

// Top is the smaller y. A position that matches no constant gives the centre.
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

// Measured on the tile, with its offset and own size, not on the cell around it.
QXMetaVec2D<float> KIVOGridSpace::GetTileLoc(const KIVOCellCoord& coord, uint32_t position) const {
	const QXMetaRect<float> tile = GetTileRect(coord);
	return GetRectPoint(tile.xMin, tile.yMin, mTileWidth, mTileHeight, position);
}

// The cell's corner plus the tile offset and the row's stagger. In an even row with cells 10 wide,
// an offset of 1 and tiles 8 wide, column 3 spans 31 to 39.
QXMetaRect<float> KIVOGridSpace::GetTileRect(const KIVOCellCoord& coord) const {
	const float xMin = (static_cast<float>(coord.x) * mCellWidth) + mXOff + GetStagger(coord.y);
	const float yMin = (static_cast<float>(coord.y) * mCellHeight) + mYOff;
	QXMetaRect<float> rect;
	rect.Init(xMin, yMin, xMin + mTileWidth, yMin + mTileHeight);
	return rect;
}

// Leaves out the tile offset and uses the cell size, so cells next to each other in a row meet
// without a gap.
QXMetaRect<float> KIVOGridSpace::GetCellRect(const KIVOCellCoord& coord) const {
	const float xMin = (static_cast<float>(coord.x) * mCellWidth) + GetStagger(coord.y);
	const float yMin = static_cast<float>(coord.y) * mCellHeight;
	QXMetaRect<float> rect;
	rect.Init(xMin, yMin, xMin + mCellWidth, yMin + mCellHeight);
	return rect;
}

QXMetaVec2D<float> KIVOGridSpace::GetCellPoint(const KIVOCellCoord& coord, uint32_t position) const {
	// the cell's box stretched to the height of a staggered tile
	const float x = (static_cast<float>(coord.x) * mCellWidth) + GetStagger(coord.y);
	// Raising the top by half a cell and doubling the height leaves the centre in place. Other
	// positions move: top points lie half a cell above the cell and bottom points half a cell
	// below it.
	const float y = (static_cast<float>(coord.y) * mCellHeight) - (mCellHeight * 0.5f);
	return GetRectPoint(x, y, mCellWidth, mCellHeight * 2.0f, position);
}

// A 4 x 3 grid of 10 x 10 cells covers 40 x 30. With staggered rows x runs from 0 to 45 and y from
// -5 to 35.
QXMetaRect<float> KIVOGridSpace::GetGridRect() const {
	QXMetaRect<float> rect;
	rect.Init(0.0f, 0.0f, static_cast<float>(mWidth) * mCellWidth, static_cast<float>(mHeight) * mCellHeight);
	ReachStaggeredTiles(rect);
	return rect;
}

QXMetaRect<float> KIVOGridSpace::GetCellRangeRect(const KIVOCellCoord& c0, const KIVOCellCoord& c1) const {
	QXMetaRect<float> rect = GetCellRect(c0);
	// The two corner cells are enough to measure the range. Both may lie in even rows, and the
	// call below then adds the half cell by which the odd rows between them stick out.
	rect.Grow(GetCellRect(c1));
	ReachStaggeredTiles(rect);
	return rect;
}

void KIVOGridSpace::ReachStaggeredTiles(QXMetaRect<float>& rect) const {
	if (!IsStaggered()) return;
	// odd rows reach half a cell right, every row's tiles half a row out
	const float halfCellHeight = mCellHeight * 0.5f;
	rect.xMax += mCellWidth * 0.5f;
	rect.yMin -= halfCellHeight;
	rect.yMax += halfCellHeight;
}

// The range includes both c0 and c1. It is a cover for drawing and may hold cells that do not
// touch the rect.
bool KIVOGridSpace::GetCellRangeInRect(const QXMetaRect<float>& rect, KIVOCellCoord& c0, KIVOCellCoord& c1,
	const QXMetaRect<float>& itemRect) const {
	// no rect, or cells of no size: no cell is in it
	if (std::isnan(rect.xMin) || std::isnan(rect.xMax) || std::isnan(rect.yMin) || std::isnan(rect.yMax) ||
		(mCellWidth == 0.0f) || (mCellHeight == 0.0f)) {
		// An end before the start, so a loop from c0 to c1 runs over no cell even if the caller
		// ignores the result.
		c0 = KIVOCellCoord(0, 0);
		c1 = KIVOCellCoord(-1, -1);
		return false;
	}
	// Worked on as copies, because Bless is called on the rects themselves and the parameters are
	// const.
	QXMetaRect<float> view = rect;
	view.Bless();
	QXMetaRect<float> items = itemRect;
	items.Bless();

	// an item reaching past ±0.5 (a tile's edge) shows from cells further out
	int64_t x0 = FloorToCell((view.xMin / mCellWidth) - ((2.0f * items.xMax) - 1.0f));
	// An item from -0.5 to 0.5 adds nothing: with cells of 10, a view from 20 to 45 covers columns
	// 2 to 4. An item reaching to 1 makes the first column 1, and one starting at -1 makes the
	// last column 5. Rows work the same way.
	int64_t y0 = FloorToCell((view.yMin / mCellHeight) - ((2.0f * items.yMax) - 1.0f));
	const int64_t x1 = FloorToCell((view.xMax / mCellWidth) + ((-2.0f * items.xMin) - 1.0f));
	int64_t y1 = FloorToCell((view.yMax / mCellHeight) + ((-2.0f * items.yMin) - 1.0f));

	// Odd rows sit half a cell to the right, so a tile one column further left can still show.
	// Tiles also reach half a row up and down, which adds a row at both ends.
	if (IsStaggered()) {
		--x0;
		--y0;
		++y1;
	}
	// An oblique tile leans into the box on its right, so the column left of the view can reach
	// in.
	if (mShape == OBLIQUE_SHAPE) --x0;

	c0 = KIVOCellCoord(ToCell(x0), ToCell(y0));
	c1 = KIVOCellCoord(ToCell(x1), ToCell(y1));
	// On an axis that does not repeat, both ends are pulled into the grid: on a grid 10 wide,
	// columns 12 to 15 become 9 to 9, the edge column, and the result is still true. On a
	// repeating axis the range stays unwrapped, and whoever draws it has to wrap the cells.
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

//================================================================//
// script face
//================================================================//

namespace {

// Sizes are unsigned in scripts; those past int saturate.
int ScriptSize(KIVOLuaState& state, int index) {
	// A size left out counts as 0, and 3000000000 becomes 2147483647.
	return QXSaturate<int32_t>(static_cast<double>(state.ReadValue<uint32_t>(index, 0)));
}

} // namespace

void KIVOGridSpace::PushCell(KIVOLuaState& state, int value) {
	// Pushed as a double because the largest int plus 1 would overflow an int.
	state.Push(static_cast<double>(value) + 1.0);
}

void KIVOGridSpace::PushCoord(KIVOLuaState& state, const KIVOCellCoord& coord) {
	PushCell(state, coord.x);
	PushCell(state, coord.y);
}

int KIVOGridSpace::ScriptCell(KIVOLuaState& state, int index) {
	// An argument left out reads as 1, the first cell. The subtraction runs in 64 bits so that the
	// smallest int cannot overflow.
	return ToCell(static_cast<int64_t>(state.ReadValue<int32_t>(index, 1)) - 1);
}

// The number of entries for an array with one entry per cell. Unlike GetCellCount it gives 0 for a
// count past int, because a saturated count would not match the grid's size. The sides are tested
// one by one, as two negative ones would have a positive product.
uint32_t KIVOGridSpace::CellArraySize() const {
	if ((mWidth <= 0) || (mHeight <= 0)) return 0;
	const int64_t count = static_cast<int64_t>(mWidth) * mHeight;
	if (count > std::numeric_limits<int32_t>::max()) {
		KIVOLogPrintf("%s: %d x %d cells are too many to hold\n", TypeName(), mWidth, mHeight);
		return 0;
	}
	return static_cast<uint32_t>(count);
}

KIVOLuaClass* KIVOGridSpace::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOGridSpace>::Get();
}

void KIVOGridSpace::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOGridSpace>::Get()->FinishRegistration();
}

void KIVOGridSpace::FillClassTable(KIVOLuaState& state) {
	KIVOLuaObject::FillClassTable(state);
	RegisterConstants(state);
}

void KIVOGridSpace::FillInterfaceTable(KIVOLuaState& state) {
	KIVOLuaObject::FillInterfaceTable(state);
	RegisterMethods(state);
}

void KIVOGridSpace::RegisterConstants(KIVOLuaState& state) {
	// unsigned, so the stagger bit reaches scripts as 2^31
	state.SetField(-1, "TILE_X_FLIP", static_cast<uint32_t>(TILE_X_FLIP));
	state.SetField(-1, "TILE_Y_FLIP", static_cast<uint32_t>(TILE_Y_FLIP));
	state.SetField(-1, "TILE_XY_FLIP", static_cast<uint32_t>(TILE_XY_FLIP));
	state.SetField(-1, "TILE_HIDE", static_cast<uint32_t>(TILE_HIDE));
	state.SetField(-1, "TILE_LEFT_TOP", static_cast<uint32_t>(TILE_LEFT_TOP));
	state.SetField(-1, "TILE_RIGHT_TOP", static_cast<uint32_t>(TILE_RIGHT_TOP));
	state.SetField(-1, "TILE_LEFT_BOTTOM", static_cast<uint32_t>(TILE_LEFT_BOTTOM));
	state.SetField(-1, "TILE_RIGHT_BOTTOM", static_cast<uint32_t>(TILE_RIGHT_BOTTOM));
	state.SetField(-1, "TILE_LEFT_CENTER", static_cast<uint32_t>(TILE_LEFT_CENTER));
	state.SetField(-1, "TILE_RIGHT_CENTER", static_cast<uint32_t>(TILE_RIGHT_CENTER));
	state.SetField(-1, "TILE_TOP_CENTER", static_cast<uint32_t>(TILE_TOP_CENTER));
	state.SetField(-1, "TILE_BOTTOM_CENTER", static_cast<uint32_t>(TILE_BOTTOM_CENTER));
	state.SetField(-1, "TILE_CENTER", static_cast<uint32_t>(TILE_CENTER));
	state.SetField(-1, "RECT_SHAPE", static_cast<uint32_t>(RECT_SHAPE));
	state.SetField(-1, "DIAMOND_SHAPE", static_cast<uint32_t>(DIAMOND_SHAPE));
	state.SetField(-1, "OBLIQUE_SHAPE", static_cast<uint32_t>(OBLIQUE_SHAPE));
	state.SetField(-1, "HEX_SHAPE", static_cast<uint32_t>(HEX_SHAPE));
}

void KIVOGridSpace::RegisterMethods(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"cellAddrToCoord", _cellAddrToCoord},
		{"getCellAddr", _getCellAddr},
		{"getCellSize", _getCellSize},
		{"getOffset", _getOffset},
		{"getSize", _getSize},
		{"getTileLoc", _getTileLoc},
		{"getTileSize", _getTileSize},
		{"initDiamondGrid", _initDiamondGrid},
		{"initHexGrid", _initHexGrid},
		{"initObliqueGrid", _initObliqueGrid},
		{"initRectGrid", _initRectGrid},
		{"locToCellAddr", _locToCellAddr},
		{"locToCoord", _locToCoord},
		{"setRepeat", _setRepeat},
		{"setShape", _setShape},
		{"setSize", _setSize},
		{"wrapCoord", _wrapCoord},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// Does not call OnSizeChanged, so a grid with arrays per cell has to size them itself after a
// load, as KIVOGridFancy does with ResetCells.
void KIVOGridSpace::ReadFromSerializer(KIVOLuaState& state, KIVODeserializer&) {
	ReadGridFields(state);
}

void KIVOGridSpace::WriteToSerializer(KIVOLuaState& state, KIVOSerializer&) {
	WriteGridFields(state);
}

// Reads from the table on top of the stack. A field missing there keeps its current value.
void KIVOGridSpace::ReadGridFields(KIVOLuaState& state) {
	mXOff = state.GetField<float>(-1, "mXOff", mXOff);
	mYOff = state.GetField<float>(-1, "mYOff", mYOff);
	mCellWidth = state.GetField<float>(-1, "mCellWidth", mCellWidth);
	mCellHeight = state.GetField<float>(-1, "mCellHeight", mCellHeight);
	mTileWidth = state.GetField<float>(-1, "mTileWidth", mTileWidth);
	mTileHeight = state.GetField<float>(-1, "mTileHeight", mTileHeight);
	mWidth = state.GetField<int32_t>(-1, "mWidth", mWidth);
	mHeight = state.GetField<int32_t>(-1, "mHeight", mHeight);
	mShape = state.GetField<uint32_t>(-1, "mShape", mShape);
	mRepeat = state.GetField<uint32_t>(-1, "mRepeat", mRepeat);
}

// The keys must match those in ReadGridFields: a key renamed on one side is not found on loading,
// and the old value stays without a message.
void KIVOGridSpace::WriteGridFields(KIVOLuaState& state) const {
	state.SetField(-1, "mXOff", mXOff);
	state.SetField(-1, "mYOff", mYOff);
	state.SetField(-1, "mCellWidth", mCellWidth);
	state.SetField(-1, "mCellHeight", mCellHeight);
	state.SetField(-1, "mTileWidth", mTileWidth);
	state.SetField(-1, "mTileHeight", mTileHeight);
	state.SetField(-1, "mWidth", static_cast<int32_t>(mWidth));
	state.SetField(-1, "mHeight", static_cast<int32_t>(mHeight));
	state.SetField(-1, "mShape", mShape);
	state.SetField(-1, "mRepeat", mRepeat);
}

void KIVOGridSpace::InitLayout(uint32_t shape, int width, int height, float cellWidth, float cellHeight, float xOff,
	float yOff, float tileWidth, float tileHeight) {
	// Asked before a field is touched, so a refused size leaves the old layout whole.
	if (!AcceptsSize(width, height)) return;
	mShape = shape;
	mWidth = width;
	mHeight = height;
	mCellWidth = cellWidth;
	mCellHeight = cellHeight;
	mXOff = xOff;
	mYOff = yOff;
	mTileWidth = tileWidth;
	mTileHeight = tileHeight;
	// Comes last because overrides size their arrays from the width and height set above.
	OnSizeChanged();
}

int KIVOGridSpace::_cellAddrToCoord(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridSpace* self = KIVOLogMgr::LuaSetup<KIVOGridSpace>(state, "UN");
	if (!self) return 0;
	// read unsigned, then 1 off in signed arithmetic: 0 is address -1
	const uint32_t addr = state.ReadValue<uint32_t>(2, 1);
	// Script address 1 is the first cell and comes back as (1, 1). On a grid 10 wide, 0 becomes
	// address -1, cell (-1, 0), and the script gets 0 and 1.
	PushCoord(state, self->CellAddrToCoord(static_cast<int32_t>(addr - 1u)));
	return 2;
}

int KIVOGridSpace::_getCellAddr(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridSpace* self = KIVOLogMgr::LuaSetup<KIVOGridSpace>(state, "UNN");
	if (!self) return 0;
	// Coordinates outside the grid wrap: on a 10 x 5 grid script cell (0, 1) is column -1, which
	// becomes column 9, and the answer is 10.
	PushCell(state, self->GetCellAddr(ScriptCell(state, 2), ScriptCell(state, 3)));
	return 1;
}

int KIVOGridSpace::_getCellSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridSpace* self = KIVOLogMgr::LuaSetup<KIVOGridSpace>(state, "U");
	if (!self) return 0;
	state.Push(self->mCellWidth);
	state.Push(self->mCellHeight);
	return 2;
}

int KIVOGridSpace::_getOffset(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridSpace* self = KIVOLogMgr::LuaSetup<KIVOGridSpace>(state, "U");
	if (!self) return 0;
	state.Push(self->mXOff);
	state.Push(self->mYOff);
	return 2;
}

int KIVOGridSpace::_getSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridSpace* self = KIVOLogMgr::LuaSetup<KIVOGridSpace>(state, "U");
	if (!self) return 0;
	state.Push(static_cast<int32_t>(self->mWidth));
	state.Push(static_cast<int32_t>(self->mHeight));
	return 2;
}

int KIVOGridSpace::_getTileLoc(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridSpace* self = KIVOLogMgr::LuaSetup<KIVOGridSpace>(state, "UNN");
	if (!self) return 0;
	const KIVOCellCoord coord(ScriptCell(state, 2), ScriptCell(state, 3));
	// The cell is not wrapped, so one outside the grid gives the place where its tile would be.
	// Without a fourth argument the point is the tile's centre.
	const QXMetaVec2D<float> loc = self->GetTileLoc(coord, state.ReadValue<uint32_t>(4, TILE_CENTER));
	state.Push(loc.x);
	state.Push(loc.y);
	return 2;
}

int KIVOGridSpace::_getTileSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridSpace* self = KIVOLogMgr::LuaSetup<KIVOGridSpace>(state, "U");
	if (!self) return 0;
	state.Push(self->mTileWidth);
	state.Push(self->mTileHeight);
	return 2;
}

// The tile size given by the script includes the gutter. For a rectangular grid, a width of 32
// with a gutter of 2 makes cells 32 wide and tiles 30 wide, moved by 1 to sit in the middle of the
// cell.
int KIVOGridSpace::InitGrid(lua_State* L, uint32_t shape) {
	KIVOLuaState state(L);
	KIVOGridSpace* self = KIVOLogMgr::LuaSetup<KIVOGridSpace>(state, "UNN");
	if (!self) return 0;
	const int width = ScriptSize(state, 2);
	const int height = ScriptSize(state, 3);
	const float tileWidth = state.ReadValue<float>(4, 1.0f);
	const float tileHeight = state.ReadValue<float>(5, 1.0f);
	const float xGutter = state.ReadValue<float>(6, 0.0f);
	const float yGutter = state.ReadValue<float>(7, 0.0f);
	const float xOff = xGutter * 0.5f;
	const float yOff = yGutter * 0.5f;
	switch (shape) {
		// A tile height of 20 without gutter gives rows 10 high and a y offset of -5: the tile of
		// row 0 spans -5 to 15 around its cell from 0 to 10.
		case DIAMOND_SHAPE:
			// two rows to a tile's height, each row's tiles centred on it
			self->InitLayout(shape, width, height, tileWidth, tileHeight * 0.5f, xOff, yOff + (tileHeight * -0.25f),
				tileWidth - xGutter, tileHeight - yGutter);
			break;
		case OBLIQUE_SHAPE:
			// The tile is twice as wide as the cell because the slanted shape stretches over two
			// cell boxes.
			self->InitLayout(shape, width, height, tileWidth, tileHeight, xOff, yOff, (tileWidth + tileWidth) - xGutter,
				tileHeight - yGutter);
			break;
		default:
			self->InitLayout(shape, width, height, tileWidth, tileHeight, xOff, yOff, tileWidth - xGutter,
				tileHeight - yGutter);
			break;
	}
	return 0;
}

int KIVOGridSpace::_initDiamondGrid(lua_State* L) {
	return InitGrid(L, DIAMOND_SHAPE);
}

int KIVOGridSpace::_initHexGrid(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridSpace* self = KIVOLogMgr::LuaSetup<KIVOGridSpace>(state, "UNN");
	if (!self) return 0;
	const int width = ScriptSize(state, 2);
	const int height = ScriptSize(state, 3);
	// Half of the radius passed in, which is the unit for the layout below. A radius of 2 gives r
	// 1: cells 6 wide and about 1.73 high, tiles 4 wide and about 3.46 high, moved right by 1.
	// This matches the units 2 to 10 of 12 that LocToCoord uses for this shape.
	const float r = state.ReadValue<float>(4, 1.0f) * 0.5f;
	const float xGutter = state.ReadValue<float>(5, 0.0f);
	const float yGutter = state.ReadValue<float>(6, 0.0f);
	// 2 sqrt(3) in single precision: a hexagon of radius 2r is 2 sqrt(3) r high
	const float hexHeight = r * 3.4641016f;
	self->InitLayout(HEX_SHAPE, width, height, r * 6.0f, hexHeight * 0.5f, r + (xGutter * 0.5f),
		(yGutter * 0.5f) + (hexHeight * -0.25f), (r * 4.0f) - xGutter, hexHeight - yGutter);
	return 0;
}

int KIVOGridSpace::_initObliqueGrid(lua_State* L) {
	return InitGrid(L, OBLIQUE_SHAPE);
}

int KIVOGridSpace::_initRectGrid(lua_State* L) {
	return InitGrid(L, RECT_SHAPE);
}

int KIVOGridSpace::_locToCellAddr(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridSpace* self = KIVOLogMgr::LuaSetup<KIVOGridSpace>(state, "UNN");
	if (!self) return 0;
	const KIVOCellCoord coord = self->LocToCoord(state.ReadValue<float>(2, 0.0f), state.ReadValue<float>(3, 0.0f));
	// The address wraps where the coordinate did not: a location just left of a 10 wide
	// rectangular grid, in its first row, gives address 10, the far end of that row.
	PushCell(state, self->GetCellAddr(coord));
	return 1;
}

int KIVOGridSpace::_locToCoord(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridSpace* self = KIVOLogMgr::LuaSetup<KIVOGridSpace>(state, "UNN");
	if (!self) return 0;
	// Not wrapped: a location left of or above the grid can give 0 or a negative number.
	PushCoord(state, self->LocToCoord(state.ReadValue<float>(2, 0.0f), state.ReadValue<float>(3, 0.0f)));
	return 2;
}

int KIVOGridSpace::_setRepeat(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridSpace* self = KIVOLogMgr::LuaSetup<KIVOGridSpace>(state, "U");
	if (!self) return 0;
	const bool repeatX = state.ReadValue<bool>(2, true);
	// Without a second argument y follows x, so one false turns both axes off and no argument at
	// all turns both on.
	const bool repeatY = state.ReadValue<bool>(3, repeatX);
	self->mRepeat = (repeatX ? REPEAT_X : 0u) | (repeatY ? REPEAT_Y : 0u);
	return 0;
}

int KIVOGridSpace::_setShape(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridSpace* self = KIVOLogMgr::LuaSetup<KIVOGridSpace>(state, "U");
	if (!self) return 0;
	// Cell sizes and offsets stay as they were, and the number is not checked: LocToCoord answers
	// (0, 0) for a shape it does not know.
	self->mShape = state.ReadValue<uint32_t>(2, RECT_SHAPE);
	return 0;
}

// Stores the arguments of a size call without asking AcceptsSize or calling OnSizeChanged; the
// caller has to do both, before and after, as _setSize does.
void KIVOGridSpace::SetSizeFromLua(KIVOLuaState& state, bool tilesFillUnit) {
	const uint32_t width = state.ReadValue<uint32_t>(2, 0);
	const uint32_t height = state.ReadValue<uint32_t>(3, 0);
	// With tilesFillUnit the default cell is one part of a grid that spans 1: a width of 4 gives
	// cells 0.25 wide. Otherwise cells default to 1.
	const float cellWidth = state.ReadValue<float>(4, tilesFillUnit ? 1.0f / static_cast<float>(width) : 1.0f);
	const float cellHeight = state.ReadValue<float>(5, tilesFillUnit ? 1.0f / static_cast<float>(height) : 1.0f);
	SetWidth(ScriptSize(state, 2));
	SetHeight(ScriptSize(state, 3));
	SetCellWidth(cellWidth);
	SetCellHeight(cellHeight);
	SetXOff(state.ReadValue<float>(6, 0.0f));
	SetYOff(state.ReadValue<float>(7, 0.0f));
	// Tiles default to the cell size, which leaves no gap between them.
	SetTileWidth(state.ReadValue<float>(8, cellWidth));
	SetTileHeight(state.ReadValue<float>(9, cellHeight));
}

int KIVOGridSpace::_setSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridSpace* self = KIVOLogMgr::LuaSetup<KIVOGridSpace>(state, "UNN");
	if (!self || !self->AcceptsSize(ScriptSize(state, 2), ScriptSize(state, 3))) return 0;
	self->SetSizeFromLua(state, false);
	self->OnSizeChanged();
	return 0;
}

int KIVOGridSpace::_wrapCoord(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGridSpace* self = KIVOLogMgr::LuaSetup<KIVOGridSpace>(state, "UNN");
	if (!self) return 0;
	// On a grid 10 wide script column 11 is column 10 here, wraps to 0 and returns as 1.
	PushCoord(state, self->WrapCoord(ScriptCell(state, 2), ScriptCell(state, 3)));
	return 2;
}
