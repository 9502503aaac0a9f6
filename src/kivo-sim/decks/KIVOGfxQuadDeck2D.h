#ifndef KIVO_GFX_QUAD_DECK_2D_H
#define KIVO_GFX_QUAD_DECK_2D_H

#include "kivo-sim/decks/KIVODeck.h"
#include "kivo-sim/decks/KIVOQuadArrayMethods.h"
#include "kivo-sim/decks/KIVOQuadBrush.h"
#include "qx-util/containers/QXLeanArray.h"

// A sprite sheet: one quad with its own corners and texture region per item.
class KIVOGfxQuadDeck2D : public KIVODeck {
public:
	KIVOGfxQuadDeck2D();
	~KIVOGfxQuadDeck2D() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOGfxQuadDeck2D"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// count unit quads showing the whole texture; see ReserveItems.
	bool Reserve(uint32_t count);
	uint32_t Size() const { return mQuads.Size(); }
	const KIVOQuadBrush& GetQuad(uint32_t element) const { return mQuads.Elem(element); }

protected:
	QXBox ComputeDeckBounds() override;
	QXBox ComputeItemBounds(uint32_t item) override;
	void DrawItemAt(uint32_t item, float xOff, float yOff, float zOff, float xScale, float yScale,
		float zScale) override;

private:
	friend struct KIVOQuadArrayMethods<KIVOGfxQuadDeck2D>;

	// Each brush is a quad and its UV quad.
	uint32_t QuadCount() const { return mQuads.Size(); }
	uint32_t UVQuadCount() const { return mQuads.Size(); }
	QXMetaVec2D<float>* QuadCorners(uint32_t element) { return mQuads.Elem(element).mVtx; }
	QXMetaVec2D<float>* UVQuadCorners(uint32_t element) { return mQuads.Elem(element).mUV; }

	static int _reserve(lua_State* L);

	QXLeanArray<KIVOQuadBrush> mQuads;
};

#endif
