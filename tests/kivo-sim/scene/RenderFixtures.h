#ifndef RENDER_FIXTURES_H
#define RENDER_FIXTURES_H

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVORenderable.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "kivo-sim/gfx/KIVOVertexFormatMgr.h"
#include "kivo-sim/scene/KIVODraw.h"
#include "kivo-sim/sim/AKUSim.h"
#include "kivo-sim/sim/SimTestContext.h"
#include "qx-gfx/HeadlessGLTest.h"
#include "qx-gfx/qgl.h"

#include <memory>
#include <string>

// A renderable that writes its name into a log when rendered; it can draw
// one segment, or call the script function "draw" in the immediate-drawing
// state, as a layer's overlay would.
class TestRenderable : public KIVORenderable {
public:
	TestRenderable() { SimpleRTTI<KIVORenderable>(this); }
	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<TestRenderable>::Get(); }
	const char* TypeName() const override { return "TestRenderable"; }

	void Render() override {
		if (mLog) *mLog += mName;
		if (mCallsDraw) {
			KIVODraw::BindDrawState();
			KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
			lua_getglobal(state, "draw");
			state.ProtectedCall(0, 0);
		}
		if (!mDraws) return;
		KIVOGfxDevice* device = KIVOGfxDevice::Get();
		device->BindShaderPreset(KIVOShaderMgr::LINE_SHADER);
		device->UseVertexPreset(KIVOVertexFormatMgr::XYZWC);
		device->ReservePrimitive(QGL_LINES);
		device->WriteVtx(0, 0);
		device->WriteFinalColor4b();
		device->WriteVtx(1, 1);
		device->WriteFinalColor4b();
		device->CommitPrimitive();
	}

	std::string mName;
	std::string* mLog = nullptr;
	bool mDraws = false;
	bool mCallsDraw = false;
};

// The simulation library in a context whose host has a headless GL context
// of kWidth x kHeight.
class RenderTest : public HeadlessGLTest {
protected:
	void SetUp() override {
		HeadlessGLTest::SetUp();
		mContext = std::make_unique<SimTestContext>();
		AKUSimGfxContextReady();
		AKUSimSetViewSize(kWidth, kHeight);
	}
	void TearDown() override { mContext.reset(); }

	// A renderable published as the script global of its name.
	TestRenderable* AddRenderable(const char* name) {
		TestRenderable* renderable = new TestRenderable();
		renderable->mName = name;
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		renderable->PushToLua(state);
		lua_setglobal(state, name);
		return renderable;
	}

	int Run(const std::string& script) { return mContext->Run(script); }
	std::string Print(const std::string& expression) { return mContext->RunCaptured("print(" + expression + ")"); }

	std::unique_ptr<SimTestContext> mContext;
};

#endif
