#ifndef KIVO_RENDER_MGR_H
#define KIVO_RENDER_MGR_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRef.h"

#include <cstdint>

// Draws one frame per display refresh: the frame buffers of the script's
// buffer table, then the screen. Its frame count is the clock that graphics
// resources stamp when they are bound.
class KIVORenderMgr : public KIVOGlobalClass<KIVORenderMgr, KIVOLuaObject> {
public:
	KIVORenderMgr();
	~KIVORenderMgr() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVORenderMgr"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void RenderFrame();
	// Renders the frame buffers of the table at the index, depth first.
	static void RenderBufferTable(KIVOLuaState& state, int index);
	uint32_t GetRenderCounter() const { return mRenderCounter; }
	uint32_t GetLastDrawCount() const { return mLastDrawCount; }

private:
	static int _getBufferTable(lua_State* L);
	static int _getPerformanceDrawCount(lua_State* L);
	static int _setBufferTable(lua_State* L);

	uint32_t mLastDrawCount = 0;
	uint32_t mRenderCounter = 0;
	KIVOLuaStrongRef mBufferTable;
};

#endif
