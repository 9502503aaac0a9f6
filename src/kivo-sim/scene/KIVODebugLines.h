#ifndef KIVO_DEBUG_LINES_H
#define KIVO_DEBUG_LINES_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"

#include <cstdint>

struct KIVODebugLineStyle {
	bool mVisible = false;
	uint32_t mColor = 0xFFFFFFFF;
	float mWidth = 1.0f;
};

// Which debug overlay outlines are drawn, and in which colour and width.
// Ids outside the table name no style: they change and bind nothing.
class KIVODebugLines : public KIVOGlobalClass<KIVODebugLines, KIVOLuaObject> {
public:
	enum : uint32_t {
		PARTITION_CELLS,
		PARTITION_PADDED_CELLS,
		PROP_MODEL_BOUNDS,
		PROP_WORLD_BOUNDS,
		TEXT_BOX,
		TEXT_BOX_BASELINES,
		TEXT_BOX_LAYOUT,
		TOTAL_STYLES,
	};

	KIVODebugLines();
	~KIVODebugLines() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVODebugLines"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Sets the device's pen to a visible style and answers whether it is.
	bool BindStyle(uint32_t styleID);
	bool IsStyleVisible(uint32_t styleID) const;
	void SetStyle(uint32_t styleID, float width, uint32_t color);
	void ShowStyle(uint32_t styleID, bool visible);
	const KIVODebugLineStyle* GetStyle(uint32_t styleID) const;

private:
	static int _setStyle(lua_State* L);
	static int _showStyle(lua_State* L);

	KIVODebugLineStyle mStyles[TOTAL_STYLES];
};

#endif
