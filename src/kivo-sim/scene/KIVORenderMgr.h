#ifndef KIVO_RENDER_MGR_H
#define KIVO_RENDER_MGR_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"

#include <cstdint>

// Draws one frame per display refresh and counts the frames: the counter is
// the frame clock that graphics resources stamp when they are bound.
class KIVORenderMgr : public KIVOGlobalClass<KIVORenderMgr, KIVOLuaObject> {
public:
	KIVORenderMgr();
	~KIVORenderMgr() override {}

	const char* TypeName() const override { return "KIVORenderMgr"; }

	// Renders the device's default frame buffer (the screen), then counts the frame.
	void RenderFrame();
	uint32_t GetRenderCounter() const { return mRenderCounter; }
	uint32_t GetLastDrawCount() const { return mLastDrawCount; }

private:
	uint32_t mRenderCounter = 0;
	uint32_t mLastDrawCount = 0;
};

#endif
