#ifndef PROP_FIXTURES_H
#define PROP_FIXTURES_H

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/decks/DeckFixtures.h"
#include "kivo-sim/decks/KIVOGrid.h"

// A native grid that scripts can hold: grids have no script class yet.
class ScriptGrid : public KIVOGrid {
public:
	ScriptGrid() { SimpleRTTI<KIVOGrid>(this); }
	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<ScriptGrid>::Get(); }
	const char* TypeName() const override { return "ScriptGrid"; }
};

// A width x height grid of 10-unit cells and tiles, every tile 1, as the
// script global of the name.
inline KIVOGrid* AddGrid(const char* name, int width, int height) {
	KIVOGrid* grid = NewGlobalObject<ScriptGrid>(name);
	grid->SetWidth(width);
	grid->SetHeight(height);
	grid->SetCellWidth(10);
	grid->SetCellHeight(10);
	grid->SetTileWidth(10);
	grid->SetTileHeight(10);
	grid->OnSizeChanged();
	grid->Fill(1);
	return grid;
}

#endif
