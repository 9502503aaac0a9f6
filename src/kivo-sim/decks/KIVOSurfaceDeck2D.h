#ifndef KIVO_SURFACE_DECK_2D_H
#define KIVO_SURFACE_DECK_2D_H

#include "kivo-sim/decks/KIVODeck.h"
#include "qx-util/maths/QXEdge2D.h"
#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/maths/QXMetaRect.h"

// The surfaces of one item and the rect grown over them as they were set.
struct KIVOSurfaceBrush2D {
	QXLeanArray<QXEdge2D> mEdges;
	QXMetaRect<float> mBounds {};
};

// Per item, a list of 2D edges and the rect enclosing them: a prop showing
// the deck gets that extent as its bounds. Draws nothing.
class KIVOSurfaceDeck2D : public virtual KIVODeck {
public:
	KIVOSurfaceDeck2D();
	~KIVOSurfaceDeck2D() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOSurfaceDeck2D"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// count brushes without surfaces; see ReserveItems for the refusals.
	bool ReserveSurfaceLists(uint32_t count);
	// 0-based brush; new surfaces lie at the origin. The brush keeps its
	// bounds until its first surface is set again.
	bool ReserveSurfaces(uint32_t brush, uint32_t count);
	// 0-based brush and surface; false, with the deck box still stale, for
	// a surface the brush does not have.
	bool SetSurface(uint32_t brush, uint32_t surface, const QXEdge2D& edge);
	uint32_t BrushCount() const { return mBrushes.Size(); }
	const KIVOSurfaceBrush2D& GetBrush(uint32_t brush) const { return mBrushes.Elem(brush); }

protected:
	QXBox ComputeDeckBounds() override;
	QXBox ComputeItemBounds(uint32_t item) override;

private:
	static int _reserveSurfaceLists(lua_State* L);
	static int _reserveSurfaces(lua_State* L);
	static int _setSurface(lua_State* L);

	QXLeanArray<KIVOSurfaceBrush2D> mBrushes;
};

#endif
