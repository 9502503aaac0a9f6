#include "kivo-sim/scene/KIVORenderMgr.h"

#include "kivo-sim/gfx/KIVOFrameBuffer.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"

KIVORenderMgr::KIVORenderMgr() {
	SimpleRTTI<KIVOLuaObject>(this);
}

void KIVORenderMgr::RenderFrame() {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	device->ClearDrawCount();
	device->GetDefaultBuffer()->RenderFrame();
	mLastDrawCount = device->GetDrawCount();
	++mRenderCounter;
}
