/*
 * Draws a frame in a fixed order: the draw count is cleared, the script's buffer table is walked,
 * the default buffer is rendered, and then the total is stored. Scripts supply the table through
 * the registered functions, and it is held in a Lua reference between frames. The stored total
 * changes once a frame, after all drawing.
 */
#include "kivo-sim/scene/KIVORenderMgr.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-sim/gfx/KIVOFrameBuffer.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOGfxResource.h"
#include "kivo-sim/gfx/KIVORenderTable.h"

namespace {

// Objects that are not frame buffers are skipped.
void RenderFrameBuffer(KIVOLuaObject& object) {
	if (KIVOFrameBuffer* frameBuffer = static_cast<RTTIBase&>(object).AsType<KIVOFrameBuffer>()) frameBuffer->RenderFrame();
}

} // namespace

KIVORenderMgr::KIVORenderMgr() {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOLuaClass* KIVORenderMgr::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVORenderMgr>::Get();
}

void KIVORenderMgr::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVORenderMgr>::Get()->FinishRegistration();
}

void KIVORenderMgr::FillClassTable(KIVOLuaState& state) {
	const luaL_Reg functions[] = {
		{"getBufferTable", _getBufferTable},
		{"getPerformanceDrawCount", _getPerformanceDrawCount},
		{"setBufferTable", _setBufferTable},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

void KIVORenderMgr::RenderFrame() {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	// Cleared before the walk, so the total covers the table's buffers as well as the default one.
	device->ClearDrawCount();
	if (mBufferTable) {
		if (KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find()) {
			KIVOScopedLuaState state = runtime->ScopedState();
			// stays pushed, so a callback that replaces it cannot pull it from under the walk
			mBufferTable.PushValue(state);
			RenderBufferTable(state, -1);
		}
	}
	// Runs even without a table or a Lua runtime.
	device->GetDefaultBuffer()->RenderFrame();
	// Until here a script called during the frame still reads the previous frame's total.
	mLastDrawCount = device->GetDrawCount();
	++mRenderCounter;
}

void KIVORenderMgr::RenderBufferTable(KIVOLuaState& state, int index) {
	KIVORenderTable::Walk(state, index, RenderFrameBuffer);
}

int KIVORenderMgr::_getBufferTable(lua_State* L) {
	KIVOLuaState state(L);
	Get()->mBufferTable.PushValue(state);
	return 1;
}

int KIVORenderMgr::_getPerformanceDrawCount(lua_State* L) {
	KIVOLuaState state(L);
	state.Push(Get()->mLastDrawCount);
	return 1;
}

// Any value is kept; one that is not a table renders nothing.
int KIVORenderMgr::_setBufferTable(lua_State* L) {
	KIVOLuaState state(L);
	KIVORenderMgr* renderMgr = Get();
	// A missing argument clears the table just as nil does.
	if (lua_isnoneornil(L, 1)) {
		renderMgr->mBufferTable.Reset();
	} else {
		renderMgr->mBufferTable.Capture(state, 1);
	}
	return 0;
}
