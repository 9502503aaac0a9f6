#ifndef KIVO_GRID_SPACE_H
#define KIVO_GRID_SPACE_H

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-sim/decks/KIVOCellCoord.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec2D.h"

#include <cstdint>

// The geometry of a regular grid: cells per row and column, cell and tile
// sizes, shape and repeat. It names places three ways: a cell coordinate, a
// cell address (row-major index) and a location in the grid's model space.
// No operation divides by a size of 0, and locations too large for a
// coordinate (or not numbers) saturate, so any grid answers something.
class KIVOGridSpace : public virtual KIVOLuaObject {
public:
	// Bit 31 of a shape staggers it: odd rows shift right by half a cell.
	enum : uint32_t {
		STAGGER_FLAG = 0x80000000,
		RECT_SHAPE = 0,
		DIAMOND_SHAPE = 0x80000001,
		OBLIQUE_SHAPE = 2,
		HEX_SHAPE = 0x80000003,
	};

	// Points of a tile box whose origin is its left-top corner.
	enum : uint32_t {
		TILE_LEFT_TOP = 0,
		TILE_RIGHT_TOP = 1,
		TILE_LEFT_BOTTOM = 2,
		TILE_RIGHT_BOTTOM = 3,
		TILE_LEFT_CENTER = 4,
		TILE_RIGHT_CENTER = 5,
		TILE_TOP_CENTER = 6,
		TILE_BOTTOM_CENTER = 7,
		TILE_CENTER = 8,
	};

	// The flags of a tile value: those of a deck index.
	enum : uint32_t {
		TILE_X_FLIP = 0x20000000,
		TILE_Y_FLIP = 0x40000000,
		TILE_XY_FLIP = 0x60000000,
		TILE_HIDE = 0x80000000,
	};

	enum : uint32_t {
		REPEAT_X = 0x01,
		REPEAT_Y = 0x02,
	};

	KIVOGridSpace();
	~KIVOGridSpace() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOGridSpace"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	void ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) override;
	void WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer) override;
	static void RegisterLuaType();
	// The constants and methods alone, for classes that are grid spaces
	// beside another script base.
	static void RegisterConstants(KIVOLuaState& state);
	static void RegisterMethods(KIVOLuaState& state);
	// The ten layout fields of the table on top; a missing one keeps its value.
	void ReadGridFields(KIVOLuaState& state);
	void WriteGridFields(KIVOLuaState& state) const;
	// After the size fields changed together; cell arrays follow it.
	virtual void OnSizeChanged() {}

	int GetCellCount() const;
	bool IsValidCoord(const KIVOCellCoord& coord) const;
	// Wraps the coordinate into the grid first, whatever the repeat flags;
	// 0 on a grid without cells.
	int GetCellAddr(int x, int y) const;
	int GetCellAddr(const KIVOCellCoord& coord) const { return GetCellAddr(coord.x, coord.y); }
	KIVOCellCoord CellAddrToCoord(int addr) const;
	KIVOCellCoord WrapCoord(int x, int y) const;
	KIVOCellCoord ClampX(const KIVOCellCoord& coord) const;
	KIVOCellCoord ClampY(const KIVOCellCoord& coord) const;
	KIVOCellCoord GetCellCoord(int x, int y) const { return KIVOCellCoord(x, y); }
	// The tile offset is not taken off the location.
	KIVOCellCoord LocToCoord(float x, float y) const;
	KIVOCellCoord LocToCoord(const QXMetaVec2D<float>& loc) const { return LocToCoord(loc.x, loc.y); }

	static QXMetaVec2D<float> GetRectPoint(float x, float y, float width, float height, uint32_t position);
	QXMetaVec2D<float> GetTileLoc(const KIVOCellCoord& coord, uint32_t position) const;
	QXMetaRect<float> GetTileRect(const KIVOCellCoord& coord) const;
	QXMetaRect<float> GetCellRect(const KIVOCellCoord& coord) const;
	// The named point of the cell's box stretched to a staggered tile's
	// height (two rows, centred on the cell's row), without the tile offset.
	QXMetaVec2D<float> GetCellPoint(const KIVOCellCoord& coord, uint32_t position) const;
	QXMetaRect<float> GetGridRect() const;
	// The cell box of c0 grown over c1's, widened for staggered tiles.
	QXMetaRect<float> GetCellRangeRect(const KIVOCellCoord& c0, const KIVOCellCoord& c1) const;
	// The cells whose tiles may reach into the rect, for items of the extent
	// given (±0.5 being one tile's edge); false, with the empty range
	// (0, 0) .. (-1, -1), when the rect is no rect (NaN) or cells have no size.
	bool GetCellRangeInRect(const QXMetaRect<float>& rect, KIVOCellCoord& c0, KIVOCellCoord& c1,
		const QXMetaRect<float>& itemRect) const;

	void SetWidth(int width) { mWidth = width; }
	void SetHeight(int height) { mHeight = height; }
	void SetCellWidth(float width) { mCellWidth = width; }
	void SetCellHeight(float height) { mCellHeight = height; }
	void SetXOff(float xOff) { mXOff = xOff; }
	void SetYOff(float yOff) { mYOff = yOff; }
	void SetTileWidth(float width) { mTileWidth = width; }
	void SetTileHeight(float height) { mTileHeight = height; }
	void SetShape(uint32_t shape) { mShape = shape; }
	void SetRepeat(uint32_t repeat) { mRepeat = repeat; }

	int GetWidth() const { return mWidth; }
	int GetHeight() const { return mHeight; }
	float GetCellWidth() const { return mCellWidth; }
	float GetCellHeight() const { return mCellHeight; }
	float GetXOff() const { return mXOff; }
	float GetYOff() const { return mYOff; }
	float GetTileWidth() const { return mTileWidth; }
	float GetTileHeight() const { return mTileHeight; }
	uint32_t GetShape() const { return mShape; }
	uint32_t GetRepeat() const { return mRepeat; }

protected:
	bool IsStaggered() const { return (mShape & STAGGER_FLAG) != 0; }
	// Half a cell on odd rows of a staggered grid; row -1 is odd.
	float GetStagger(int y) const { return (IsStaggered() && (y & 1)) ? mCellWidth * 0.5f : 0.0f; }
	// The cell whose slanted tile edges (a + b units across a cell) hold the location.
	KIVOCellCoord StaggeredLocToCoord(float x, float y, float a, float b) const;
	void ReachStaggeredTiles(QXMetaRect<float>& rect) const;
	// The arguments of a "setSize" from position 2 through the eight setters:
	// width, height (unsigned, saturating), cell size (1 x 1, or with
	// tilesFillUnit 1 / width x 1 / height), offset, tile size (the cell's).
	void SetSizeFromLua(KIVOLuaState& state, bool tilesFillUnit);
	// Scripts count cells from 1; values past either end of int go through a double.
	static void PushCell(KIVOLuaState& state, int value);
	static void PushCoord(KIVOLuaState& state, const KIVOCellCoord& coord);
	// A 1-based script coordinate (default 1) as a native one, saturating.
	static int ScriptCell(KIVOLuaState& state, int index);
	// The elements a per-cell array needs: 0 without cells, and, with a
	// message, for more cells than an int counts.
	uint32_t CellArraySize() const;
	// Whether width x height cells may replace the layout; a grid space
	// holds nothing per cell, so any size does.
	virtual bool AcceptsSize(int, int) const { return true; }
	// Stores the layout of an init method, then announces the new size;
	// nothing changes for a size that is not accepted.
	void InitLayout(uint32_t shape, int width, int height, float cellWidth, float cellHeight, float xOff, float yOff,
		float tileWidth, float tileHeight);
	static int InitGrid(lua_State* L, uint32_t shape);

	static int _cellAddrToCoord(lua_State* L);
	static int _getCellAddr(lua_State* L);
	static int _getCellSize(lua_State* L);
	static int _getOffset(lua_State* L);
	static int _getSize(lua_State* L);
	static int _getTileLoc(lua_State* L);
	static int _getTileSize(lua_State* L);
	static int _initDiamondGrid(lua_State* L);
	static int _initHexGrid(lua_State* L);
	static int _initObliqueGrid(lua_State* L);
	static int _initRectGrid(lua_State* L);
	static int _locToCellAddr(lua_State* L);
	static int _locToCoord(lua_State* L);
	static int _setRepeat(lua_State* L);
	static int _setShape(lua_State* L);
	static int _setSize(lua_State* L);
	static int _wrapCoord(lua_State* L);

	float mXOff = 0.0f;
	float mYOff = 0.0f;
	float mCellWidth = 1.0f;
	float mCellHeight = 1.0f;
	float mTileWidth = 0.0f;
	float mTileHeight = 0.0f;
	int mWidth = 0;
	int mHeight = 0;
	uint32_t mShape = RECT_SHAPE;
	uint32_t mRepeat = 0;
};

#endif
