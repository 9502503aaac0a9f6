#ifndef GFX_TEST_FIXTURES_H
#define GFX_TEST_FIXTURES_H

#include "kivo-core/KIVOTestContext.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOShader.h"
#include "kivo-sim/gfx/KIVOTextureBase.h"
#include "qx-gfx/HeadlessGLTest.h"
#include "qx-gfx/QGLCallRecorder.h"

#include <memory>

// A texture whose CPU side is one made-up pixel colour, counting its hooks.
// A failing one builds no GL texture.
class TestTexture : public KIVOTextureBase {
public:
	TestTexture();
	~TestTexture() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "TestTexture"; }
	static void RegisterLuaType();

	bool IsReloadable() override { return mReloadable; }
	void OnActivate() override;
	void OnFreeCPUData() override { mHasCPUData = false; }
	void OnBuildGPUObject() override;
	void OnQueueGPUDelete() override;
	void OnForgetGPUObject() override { mName = 0; }
	void OnLoadCPUData() override;
	void OnDeactivate() override;
	bool HasGPUObject() override { return mName != 0; }

	uint32_t mName = 0;
	uint32_t mPixel = 0xFF336699;
	bool mHasCPUData = false;
	bool mFailBuild = false;
	bool mReloadable = true;
	int mLoads = 0;
	int mBuilds = 0;
};

// A shader with no program that records what the device hands it.
class TestShader : public KIVOShader {
public:
	bool IsReloadable() override { return true; }
	void OnActivate() override { ++mActivations; }
	void OnFreeCPUData() override {}
	void OnBuildGPUObject() override { mBuilt = true; }
	void OnQueueGPUDelete() override { mBuilt = false; }
	void OnForgetGPUObject() override { mBuilt = false; }
	void OnLoadCPUData() override {}
	void OnDeactivate() override {}
	bool HasGPUObject() override { return mBuilt; }

	void UpdatePenColor(float r, float g, float b, float a) override { mPenColor = QXColorVec(r, g, b, a); }
	void UpdatePipelineTransforms(const QXMetaMatrix4x4<float>& world, const QXMetaMatrix4x4<float>&, const QXMetaMatrix4x4<float>&) override {
		mWorld.Init(world);
		++mTransformUpdates;
	}

	bool mBuilt = false;
	int mActivations = 0;
	int mTransformUpdates = 0;
	QXColorVec mPenColor {0, 0, 0, 0};
	QXMetaMatrix4x4<float> mWorld;
};

// An engine context with the graphics singletons over a real headless GL
// context (kWidth x kHeight); the device is set up for it unless a test
// asks otherwise.
class GfxDeviceTest : public HeadlessGLTest {
protected:
	void SetUp() override;
	void TearDown() override;
	// Makes a fresh GL context, as a host does after losing its own, and
	// hands it to the device.
	void RecreateGLContext();

	KIVOGfxDevice& Device() { return *mDevice; }

	std::unique_ptr<KIVOTestContext> mContext;
	KIVOGfxDevice* mDevice = nullptr;
	bool mSetupContext = true;
};

class GfxDeviceWithoutContextTest : public GfxDeviceTest {
protected:
	GfxDeviceWithoutContextTest() { mSetupContext = false; }
};

#endif
