#ifndef KIVO_BOUNDS_DECK_H
#define KIVO_BOUNDS_DECK_H

#include "kivo-sim/decks/KIVODeck.h"
#include "qx-util/containers/QXLeanArray.h"

// Boxes that stand in for the item bounds of another deck, for culling,
// filing and picking; items share boxes through an index map. Draws nothing.
class KIVOBoundsDeck : public KIVODeck {
public:
	KIVOBoundsDeck();
	~KIVOBoundsDeck() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOBoundsDeck"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// count boxes of -0.5 .. 0.5 on each axis; see ReserveItems.
	bool ReserveBounds(uint32_t count);
	// count entries, item n using box n.
	bool ReserveIndices(uint32_t count);
	uint32_t BoundsCount() const { return mBoundsArray.Size(); }
	uint32_t IndexCount() const { return mIndexMap.Size(); }

protected:
	QXBox ComputeDeckBounds() override;
	QXBox ComputeItemBounds(uint32_t item) override;

private:
	static int _reserveBounds(lua_State* L);
	static int _reserveIndices(lua_State* L);
	static int _setBounds(lua_State* L);
	static int _setIndex(lua_State* L);

	QXLeanArray<QXBox> mBoundsArray;
	QXLeanArray<uint32_t> mIndexMap;
};

#endif
