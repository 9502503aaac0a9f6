#include "kivo-sim/gfx/KIVOTextureBase.h"

#include "kivo-sim/gfx/KIVOGfxDevice.h"

KIVOTextureBase::KIVOTextureBase() {
	BeginRTTI<KIVOTextureBase>(this);
	ExtendRTTI<KIVOLuaObject>(this);
	ExtendRTTI<KIVOGfxResource>(this);
	EndRTTI();
}

bool KIVOTextureBase::ApplyGfxState() {
	return KIVOGfxDevice::Get()->BindTexture(this);
}
