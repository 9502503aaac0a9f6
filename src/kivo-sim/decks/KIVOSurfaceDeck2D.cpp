/*
 * Keeps a list of 2D edges per item and reports the rect around them as bounds. A script reserves
 * the lists, then the edges of a list, then sets the edges; a step is refused when the one before
 * made no room for it. SetSurface updates a brush's rect while storing an edge, and the bounds
 * methods read those rects without visiting the edges again.
 */
#include "kivo-sim/decks/KIVOSurfaceDeck2D.h"

#include "kivo-core/KIVOLuaClass.h"

KIVOSurfaceDeck2D::KIVOSurfaceDeck2D() {
	SimpleRTTI<KIVODeck>(this);
	SetContentMask(6);
}

KIVOSurfaceDeck2D::~KIVOSurfaceDeck2D() {
	mBrushes.Clear();
}

KIVOLuaClass* KIVOSurfaceDeck2D::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOSurfaceDeck2D>::Get();
}

void KIVOSurfaceDeck2D::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOSurfaceDeck2D>::Get()->FinishRegistration();
}

void KIVOSurfaceDeck2D::FillInterfaceTable(KIVOLuaState& state) {
	KIVODeck::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"reserveSurfaceLists", _reserveSurfaceLists},
		{"reserveSurfaces", _reserveSurfaces},
		{"setSurface", _setSurface},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// Only a surface set changes the deck box: reserves leave it as it was.
bool KIVOSurfaceDeck2D::ReserveSurfaceLists(uint32_t count) {
	return AllocItems(mBrushes, count);
}

bool KIVOSurfaceDeck2D::ReserveSurfaces(uint32_t brush, uint32_t count) {
	if (brush >= mBrushes.Size()) return false;
	QXLeanArray<QXEdge2D>& edges = mBrushes.Elem(brush).mEdges;
	if (!AllocItems(edges, count)) return false;
	for (uint32_t i = 0; i < count; ++i) {
		edges.Elem(i).mV0.Init(0, 0);
		edges.Elem(i).mV1.Init(0, 0);
	}
	return true;
}

bool KIVOSurfaceDeck2D::SetSurface(uint32_t brush, uint32_t surface, const QXEdge2D& edge) {
	if (brush >= mBrushes.Size()) return false;
	InvalidateBounds();
	KIVOSurfaceBrush2D& target = mBrushes.Elem(brush);
	if (surface >= target.mEdges.Size()) return false;
	target.mEdges.Elem(surface) = edge;
	// the first surface starts the bounds afresh; later ones only grow them
	if (surface == 0) target.mBounds.Init(edge.mV0);
	// Edge 0 from (1, 1) to (4, 2) gives just that rect; edge 1 from (4, 2) to (6, 0) widens it to
	// x 1 to 6, y 0 to 2. Set surface 0 first, since setting it discards what the others added.
	target.mBounds.Grow(edge.mV0);
	target.mBounds.Grow(edge.mV1);
	return true;
}

QXBox KIVOSurfaceDeck2D::ComputeDeckBounds() {
	QXMetaRect<float> rect;
	// The deck box grows from the origin and so contains it: a single brush spanning x 5 to 8
	// gives 0 to 8. Without brushes this zero rect is the result.
	rect.Init(0, 0, 0, 0);
	for (uint32_t i = 0; i < mBrushes.Size(); ++i) rect.Grow(mBrushes.Elem(i).mBounds);
	return FlatBox(rect);
}

QXBox KIVOSurfaceDeck2D::ComputeItemBounds(uint32_t item) {
	// items name brushes exactly: no wrap
	const uint32_t brush = item - 1;
	// Item 0 has wrapped to the largest value and gets the zero box, like a number past the end.
	if (brush >= mBrushes.Size()) return ZeroBox();
	return FlatBox(mBrushes.Elem(brush).mBounds);
}

int KIVOSurfaceDeck2D::_reserveSurfaceLists(lua_State* L) {
	KIVOLuaState state(L);
	KIVOSurfaceDeck2D* self = KIVOLogMgr::LuaSetup<KIVOSurfaceDeck2D>(state, "UN");
	if (self) self->ReserveSurfaceLists(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOSurfaceDeck2D::_reserveSurfaces(lua_State* L) {
	KIVOLuaState state(L);
	KIVOSurfaceDeck2D* self = KIVOLogMgr::LuaSetup<KIVOSurfaceDeck2D>(state, "UNN");
	// A list number of 0 wraps to 4294967295 and fails the range check in ReserveSurfaces.
	if (self) self->ReserveSurfaces(state.ReadValue<uint32_t>(2, 1) - 1, state.ReadValue<uint32_t>(3, 0));
	return 0;
}

int KIVOSurfaceDeck2D::_setSurface(lua_State* L) {
	KIVOLuaState state(L);
	KIVOSurfaceDeck2D* self = KIVOLogMgr::LuaSetup<KIVOSurfaceDeck2D>(state, "UNNNNNN");
	if (!self) return 0;
	QXEdge2D edge;
	// Arguments 2 and 3 number the list and the surface; 4 to 7 are the edge's two ends.
	edge.mV0.Init(state.ReadValue<float>(4, 0), state.ReadValue<float>(5, 0));
	edge.mV1.Init(state.ReadValue<float>(6, 0), state.ReadValue<float>(7, 0));
	self->SetSurface(state.ReadValue<uint32_t>(2, 1) - 1, state.ReadValue<uint32_t>(3, 1) - 1, edge);
	return 0;
}
