#ifndef KIVO_GFX_RESOURCE_H
#define KIVO_GFX_RESOURCE_H

#include "kivo-sim/gfx/KIVOGfxState.h"
#include "qx-util/containers/QXLeanList.h"

#include <cstdint>

// Base of everything that owns GL objects. The CPU side (decoded pixels,
// sources, bytes) outlives the GL context, so a lost context costs only the
// GL objects, which are rebuilt lazily at the next bind. The device lists
// every live resource for that.
class KIVOGfxResource : public KIVOGfxState {
public:
	enum : uint32_t {
		STATE_READY = 0,
		STATE_FAILED = 1,
		STATE_CPU_LOADED = 2,
		STATE_EMPTY = 3,
	};

	KIVOGfxResource();
	~KIVOGfxResource() override;

	// The CPU side can be rebuilt from its source, so the GL objects may go.
	virtual bool IsReloadable() = 0;
	virtual void OnActivate() = 0;
	virtual void OnFreeCPUData() = 0;
	virtual void OnBuildGPUObject() = 0;
	// Deletes the GL objects (through the device's queue or at once) and clears the names.
	virtual void OnQueueGPUDelete() = 0;
	// Clears the GL names without deleting: the context that owned them is gone.
	virtual void OnForgetGPUObject() = 0;
	virtual void OnLoadCPUData() = 0;
	virtual void OnDeactivate() = 0;
	virtual bool HasGPUObject() = 0;

	// getAge, softRelease; resource classes chain it.
	void FillInterfaceTable(KIVOLuaState& state) override;
	const char* TypeName() const override { return "KIVOGfxResource"; }

	uint32_t GetState() const { return mState; }
	uint32_t GetLastRenderStamp() const { return mLastRenderStamp; }

	// Concrete resources call it when their source changes.
	void LoadCPUSide();
	bool EnsureReady();
	// Builds on first use, then binds; false (and nothing bound) without a
	// context or when building fails.
	bool Activate();
	void Deactivate();
	// A READY resource whose GL objects can take new CPU data in place: it
	// builds again at its next bind, keeping them until then.
	void ScheduleRebuild();
	// Gives up both sides; nothing reaches GL once the device is gone.
	void Purge();
	void LoseContext();
	// Gives up the GL objects of a READY, reloadable resource not bound for
	// at least age frames; whether it did.
	bool ReleaseIfIdle(uint32_t age);
	// Frames since the resource was last bound.
	uint32_t GetAge() const;

private:
	friend class KIVOGfxDevice;

	static int _getAge(lua_State* L);
	static int _softRelease(lua_State* L);

	uint32_t mState = STATE_EMPTY;
	uint32_t mLastRenderStamp = 0;
	QXLeanLink<KIVOGfxResource*> mLink;
};

#endif
