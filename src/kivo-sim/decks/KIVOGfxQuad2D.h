/*
 * Declares a deck whose whole state is one quad brush, which the protected overrides measure and
 * draw.
 */
#ifndef KIVO_GFX_QUAD_2D_H
#define KIVO_GFX_QUAD_2D_H

#include "kivo-sim/decks/KIVODeck.h"
#include "kivo-sim/decks/KIVOQuadBrush.h"
#include "kivo-sim/decks/KIVOSingleQuadMethods.h"

// One textured quad: every item number draws it, so a prop shows one sprite.
class KIVOGfxQuad2D : public KIVODeck {
public:
	KIVOGfxQuad2D();
	~KIVOGfxQuad2D() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOGfxQuad2D"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	const KIVOQuadBrush& GetQuad() const { return mQuad; }

protected:
	// Item 0 stands for the whole deck because ComputeItemBounds ignores its argument.
	QXBox ComputeDeckBounds() override { return ComputeItemBounds(0); }
	QXBox ComputeItemBounds(uint32_t item) override;
	void DrawItemAt(uint32_t item, float xOff, float yOff, float zOff, float xScale, float yScale,
		float zScale) override;

private:
	// GetQuad only hands out a const brush, so the shared script methods need friendship to reach
	// mQuad for writing.
	friend struct KIVOSingleQuadMethods<KIVOGfxQuad2D>;

	KIVOQuadBrush mQuad;
};

#endif
