/*
 * Supplies a one-pixel texture that counts its loads and builds and can be told to fail, and a
 * fixture that brings up the GL context, the Lua context and the graphics device in that order.
 */
#include "kivo-sim/gfx/GfxTestFixtures.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOFrameBuffer.h"
#include "kivo-sim/gfx/KIVOVertexFormat.h"
#include "kivo-sim/gfx/KIVOVertexFormatMgr.h"
#include "kivo-sim/scene/KIVORenderMgr.h"
#include "qx-gfx/qgl.h"

TestTexture::TestTexture() {
	SimpleRTTI<KIVOTextureBase>(this);
}

TestTexture::~TestTexture() {
	// Purged here because virtual calls made from a base destructor no longer reach this class's
	// overrides.
	Purge();
}

KIVOLuaClass* TestTexture::GetLuaClass() {
	return KIVOLuaFactoryClass<TestTexture>::Get();
}

void TestTexture::RegisterLuaType() {
	KIVOLuaFactoryClass<TestTexture>::Get();
}

void TestTexture::OnActivate() {
	qglBindTexture(mName);
}

void TestTexture::OnBuildGPUObject() {
	++mBuilds;
	// Counted above even when it fails, so mBuilds is the number of attempts, not of textures
	// made.
	if (mFailBuild || !mHasCPUData) return;
	mName = qglCreateTexture();
	qglBindTexture(mName);
	qglTexImage2D(0, QGL_RGBA, 1, 1, QGL_RGBA, QGL_PIXEL_TYPE_UNSIGNED_BYTE, &mPixel);
}

void TestTexture::OnQueueGPUDelete() {
	if (mName) KIVOGfxDevice::Get()->QueueGLDelete(KIVOGfxDevice::GL_OBJECT_TEXTURE, mName);
	// With the name cleared, a second call queues nothing.
	mName = 0;
}

void TestTexture::OnLoadCPUData() {
	++mLoads;
	mHasCPUData = true;
}

void TestTexture::OnDeactivate() {
	qglBindTexture(0);
}

void GfxDeviceTest::SetUp() {
	HeadlessGLTest::SetUp();
	mContext = std::make_unique<KIVOTestContext>();
	mDevice = KIVOGfxDevice::Affirm();
	KIVOVertexFormatMgr::Affirm();
	KIVORenderMgr::Affirm();
	KIVOGfxDevice::RegisterLuaType();
	KIVOVertexFormatMgr::RegisterLuaType();
	KIVOVertexFormat::RegisterLuaType();
	KIVOFrameBuffer::RegisterLuaType();
	TestTexture::RegisterLuaType();
	mDevice->SetDefaultBufferSize(kWidth, kHeight);
	if (mSetupContext) mDevice->SetupContext();
}

void GfxDeviceTest::TearDown() {
	// the device's teardown still talks to its GL context
	mContext.reset();
}

void GfxDeviceTest::RecreateGLContext() {
	// A failed assertion leaves only this function, so the device is not set up again but the
	// calling test runs on.
	ASSERT_TRUE(mGL.Create(kWidth, kHeight)) << mGL.Error().c_str();
	mDevice->SetupContext();
}
