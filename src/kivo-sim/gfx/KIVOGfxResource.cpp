/*
 * Moves a resource through empty, CPU-loaded, ready and failed states, leaving the loading,
 * building and deleting to virtual hooks. Activate is the way in at draw time: it needs a device
 * with a context, lets EnsureReady build the GL objects from the CPU data, binds, and stamps the
 * frame. That stamp gives the age by which ReleaseIfIdle decides whether to drop the GL objects.
 * The constructor registers with the device and the destructor unregisters.
 */
#include "kivo-sim/gfx/KIVOGfxResource.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaState.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/nodes/KIVOUpwardCalls.h"


KIVOGfxResource::KIVOGfxResource() {
	SimpleRTTI<KIVOGfxState>(this);
	mLink.Data(this);
	KIVOGfxDevice::Get()->RegisterResource(*this);
}

KIVOGfxResource::~KIVOGfxResource() {
	// Find is tested for null because a resource may outlive the device.
	if (KIVOGfxDevice* device = KIVOGfxDevice::Find()) device->UnregisterResource(*this);
}

void KIVOGfxResource::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"getAge", _getAge},
		{"softRelease", _softRelease},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOGfxResource::LoadCPUSide() {
	// A failed build stays failed: reloading is ignored until Purge puts the state back to EMPTY.
	if (mState == STATE_FAILED) return;
	if (mState == STATE_READY) {
		OnQueueGPUDelete();
		OnForgetGPUObject();
	}
	OnLoadCPUData();
	mState = STATE_CPU_LOADED;
}

bool KIVOGfxResource::EnsureReady() {
	if (mState == STATE_CPU_LOADED) {
		OnBuildGPUObject();
		mState = HasGPUObject() ? STATE_READY : STATE_FAILED;
	}
	return mState == STATE_READY;
}

bool KIVOGfxResource::Activate() {
	KIVOGfxDevice* device = KIVOGfxDevice::Find();
	if (!device || !device->GetHasContext()) {
		KIVOLogReport(nullptr, KIVOGfxResource_MissingDevice);
		return false;
	}
	if (!EnsureReady()) return false;
	OnActivate();
	mLastRenderStamp = KIVOUpwardCalls::RenderCounter();
	return true;
}

void KIVOGfxResource::Deactivate() {
	OnDeactivate();
}

void KIVOGfxResource::Purge() {
	if (KIVOGfxDevice::Find()) OnQueueGPUDelete();
	OnForgetGPUObject();
	OnFreeCPUData();
	mState = STATE_EMPTY;
}

void KIVOGfxResource::ScheduleRebuild() {
	// Only the state changes, so EnsureReady runs OnBuildGPUObject again while the GL names are
	// still held.
	if (mState == STATE_READY) mState = STATE_CPU_LOADED;
}

void KIVOGfxResource::LoseContext() {
	// a CPU-loaded resource may still hold the GL objects of a scheduled rebuild
	if (mState == STATE_READY || mState == STATE_CPU_LOADED) {
		OnForgetGPUObject();
		mState = STATE_EMPTY;
	}
}

bool KIVOGfxResource::ReleaseIfIdle(uint32_t age) {
	if (mState != STATE_READY || !IsReloadable()) return false;
	// Compared as ages, not as "counter - age" against the stamp: that
	// difference wraps below zero early in a run and would release a
	// resource bound this very frame.
	if (GetAge() < age) return false;
	LoadCPUSide();
	return true;
}

uint32_t KIVOGfxResource::GetAge() const {
	// Unsigned subtraction survives a wrap of the counter: stamp 0xFFFFFFFE and counter 5 give 7.
	return KIVOUpwardCalls::RenderCounter() - mLastRenderStamp;
}

int KIVOGfxResource::_getAge(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxResource* self = KIVOLogMgr::LuaSetup<KIVOGfxResource>(state, "U");
	if (!self) return 0;
	state.Push(self->GetAge());
	return 1;
}

int KIVOGfxResource::_softRelease(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxResource* self = KIVOLogMgr::LuaSetup<KIVOGfxResource>(state, "U");
	if (!self) return 0;
	state.Push(self->ReleaseIfIdle(state.ReadValue<uint32_t>(2, 0)));
	return 1;
}
