#ifndef KIVO_TILE_DECK_2D_H
#define KIVO_TILE_DECK_2D_H

#include "kivo-sim/decks/KIVODeck.h"
#include "kivo-sim/decks/KIVOGridSpace.h"
#include "kivo-sim/decks/KIVOQuadBrush.h"
#include "kivo-sim/decks/KIVOSingleQuadMethods.h"

// A texture cut into equal tiles, tile n drawn as item n on one shared quad.
// Its grid space lays the tiles out in texture coordinates; the quad's UV
// corners are relative to a tile, -0.5 .. 0.5 spanning all of it.
class KIVOTileDeck2D : public KIVODeck, public KIVOGridSpace {
public:
	KIVOTileDeck2D();
	~KIVOTileDeck2D() override;

	// Both bases declare these: the tile deck answers for both.
	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOTileDeck2D"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	void ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) override;
	void WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer) override;
	static void RegisterLuaType();

	const KIVOQuadBrush& GetQuad() const { return mQuad; }

protected:
	QXBox ComputeDeckBounds() override { return ComputeItemBounds(0); }
	QXBox ComputeItemBounds(uint32_t item) override;
	void DrawItemAt(uint32_t item, float xOff, float yOff, float zOff, float xScale, float yScale,
		float zScale) override;

private:
	static int _setSize(lua_State* L);

	friend struct KIVOSingleQuadMethods<KIVOTileDeck2D>;

	KIVOQuadBrush mQuad;
};

#endif
