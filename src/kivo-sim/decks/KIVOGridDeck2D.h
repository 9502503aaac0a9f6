#ifndef KIVO_GRID_DECK_2D_H
#define KIVO_GRID_DECK_2D_H

#include "kivo-sim/decks/KIVOCellCoord.h"
#include "kivo-sim/decks/KIVODeck.h"
#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/maths/QXMetaVec2D.h"

class KIVODeckRemapper;
class KIVOGrid;

// One item of a grid deck: the cells min .. max (inclusive) of the grid,
// drawn moved by the offset. A new brush is the single cell (0, 0).
struct KIVOGridDeckBrush {
	KIVOCellCoord mMin = KIVOCellCoord(0, 0);
	KIVOCellCoord mMax = KIVOCellCoord(0, 0);
	QXMetaVec2D<float> mOffset = QXMetaVec2D<float>(0.0f, 0.0f);
};

// Stamps cut out of a tile grid: item n draws every cell of brush n through
// an inner deck, each cell's tile value as the inner deck's index.
class KIVOGridDeck2D : public KIVODeck {
public:
	// How deep grid decks may reach through each other's inner decks.
	static constexpr uint32_t MAX_NESTING = 256;

	KIVOGridDeck2D();
	~KIVOGridDeck2D() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOGridDeck2D"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();
	// The inner deck's shader and texture, unless this deck has its own.
	void FillGfxState(KIVODeckGfxState& state) override;

	bool ReserveBrushes(uint32_t count) { return ReserveItems(mBrushes, count); }
	// Nothing for an index (1-based) outside the brushes.
	void SetBrush(uint32_t index, const KIVOGridDeckBrush& brush);
	uint32_t GetBrushCount() const { return mBrushes.Size(); }
	void SetGrid(KIVOGrid* grid);
	void SetDeck(KIVODeck* deck);
	void SetRemapper(KIVODeckRemapper* remapper) { mRemapper.Set(*this, remapper); }

protected:
	QXBox ComputeDeckBounds() override;
	QXBox ComputeItemBounds(uint32_t item) override;
	void DrawItemAt(uint32_t item, float xOff, float yOff, float zOff, float xScale, float yScale,
		float zScale) override;

private:
	// Marks the deck busy while it reaches through its inner deck; false when
	// it already was, so a deck that reaches itself stops at the second visit,
	// or when grid decks already nest MAX_NESTING deep (logged once per deck).
	class Visit {
	public:
		explicit Visit(KIVOGridDeck2D& deck);
		~Visit();
		Visit(const Visit&) = delete;
		Visit& operator=(const Visit&) = delete;
		explicit operator bool() const { return mEntered; }

	private:
		KIVOGridDeck2D& mDeck;
		bool mEntered = false;
	};

	static int _reserveBrushes(lua_State* L);
	static int _setBrush(lua_State* L);
	static int _setDeck(lua_State* L);
	static int _setGrid(lua_State* L);
	static int _setRemapper(lua_State* L);

	QXLeanArray<KIVOGridDeckBrush> mBrushes;
	KIVOLuaSharedPtr<KIVOGrid> mGrid;
	KIVOLuaSharedPtr<KIVODeck> mDeck;
	KIVOLuaSharedPtr<KIVODeckRemapper> mRemapper;
	bool mVisiting = false;
	bool mToldNesting = false;
};

#endif
