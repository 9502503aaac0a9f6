#ifndef KIVO_GFX_QUAD_LIST_DECK_2D_H
#define KIVO_GFX_QUAD_LIST_DECK_2D_H

#include "kivo-sim/decks/KIVODeck.h"
#include "kivo-sim/decks/KIVOQuadArrayMethods.h"
#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/maths/QXQuad.h"

// A texture region joined to the quad it is drawn in (0-based).
struct ZKSpritePair {
	uint32_t mUVQuadID = 0;
	uint32_t mQuadID = 0;
};

// A run of pairs (0-based first pair, count); runs wrap over the pairs.
struct ZKSprite {
	uint32_t mBasePair = 0;
	uint32_t mTotalPairs = 0;
};

// Composite sprites: each item is a list of pairs drawn in order, and pairs
// share their quads and UV quads.
class KIVOGfxQuadListDeck2D : public KIVODeck {
public:
	KIVOGfxQuadListDeck2D();
	~KIVOGfxQuadListDeck2D() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOGfxQuadListDeck2D"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	bool ItemContains(uint32_t index, KIVODeckRemapper* remapper, const QXMetaVec2D<float>& point) override;

	// All indices 0-based; see ReserveItems for the counts.
	bool ReserveLists(uint32_t count);
	bool ReservePairs(uint32_t count);
	bool ReserveQuads(uint32_t count);
	bool ReserveUVQuads(uint32_t count);
	void SetList(uint32_t list, uint32_t basePair, uint32_t totalPairs);
	void SetPair(uint32_t pair, uint32_t uvQuad, uint32_t quad);
	void SetQuad(uint32_t quad, const QXQuad& corners);
	void SetUVQuad(uint32_t uvQuad, const QXQuad& corners);

protected:
	QXBox ComputeDeckBounds() override;
	QXBox ComputeItemBounds(uint32_t item) override;
	void DrawItemAt(uint32_t item, float xOff, float yOff, float zOff, float xScale, float yScale,
		float zScale) override;

private:
	friend struct KIVOQuadArrayMethods<KIVOGfxQuadListDeck2D>;

	uint32_t QuadCount() const { return mQuads.Size(); }
	uint32_t UVQuadCount() const { return mUVQuads.Size(); }
	QXMetaVec2D<float>* QuadCorners(uint32_t quad) { return mQuads.Elem(quad).corners; }
	QXMetaVec2D<float>* UVQuadCorners(uint32_t uvQuad) { return mUVQuads.Elem(uvQuad).corners; }

	// Calls visit(pair) for each pair of the item's list, in order, that
	// names a quad and a UV quad the arrays still hold.
	template <typename VISIT>
	void ForEachPair(uint32_t item, VISIT visit) const;
	static bool ReserveQuadArray(KIVOGfxQuadListDeck2D& self, QXLeanArray<QXQuad>& quads, uint32_t count);

	static int _reserveLists(lua_State* L);
	static int _reservePairs(lua_State* L);
	static int _reserveQuads(lua_State* L);
	static int _reserveUVQuads(lua_State* L);
	static int _setList(lua_State* L);
	static int _setPair(lua_State* L);

	QXLeanArray<QXQuad> mUVQuads;
	QXLeanArray<QXQuad> mQuads;
	QXLeanArray<ZKSpritePair> mPairs;
	QXLeanArray<ZKSprite> mSprites;
};

#endif
