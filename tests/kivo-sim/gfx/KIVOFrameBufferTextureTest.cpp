#include "kivo-sim/scene/RenderFixtures.h"

#include "kivo-sim/gfx/KIVOFrameBufferTexture.h"
#include "kivo-sim/gfx/KIVOImage.h"
#include "kivo-sim/gfx/KIVOTexture.h"
#include "qx-gfx/QGLCallRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <vector>

using ::testing::HasSubstr;

namespace {

// A frame-buffer texture "target" that counts its renders in "renders", and
// a renderable "overlay" that calls the script's draw function.
class KIVOFrameBufferTextureTest : public RenderTest {
protected:
	void SetUp() override {
		RenderTest::SetUp();
		AddRenderable("overlay")->mCallsDraw = true;
		ASSERT_EQ(Run("target = KIVOFrameBufferTexture.new() renders = 0\n"
					  "target:onRender(function() renders = renders + 1 end)"),
			0);
		mTarget = GlobalObject<KIVOFrameBufferTexture>("target");
		ASSERT_NE(mTarget, nullptr);
	}

	// What one frame logged.
	std::string Render() {
		return CapturedOutput([] { AKUSimRender(); });
	}

	KIVOFrameBufferTexture* mTarget = nullptr;
};

std::vector<double> GrabArgs(std::initializer_list<double> args) {
	return std::vector<double>(args);
}

} // namespace

TEST_F(KIVOFrameBufferTextureTest, InitGivesATargetWithAnRGBA8ColourBufferAndATextureOnceRendered) {
	ASSERT_EQ(Run("target:init(256, 256) KIVORenderMgr.setBufferTable({target})"), 0);
	EXPECT_EQ(mTarget->GetState(), static_cast<uint32_t>(KIVOGfxResource::STATE_CPU_LOADED));
	EXPECT_EQ(mTarget->GetGLTexID(), 0u);

	QGLCallRecorder recorder;
	Render();
	const std::vector<QGLCall> storage = recorder.Of("qglRenderbufferStorage");
	ASSERT_EQ(storage.size(), 1u);
	EXPECT_EQ(storage[0].mArgs, GrabArgs({QGL_RGBA8, 256, 256}));
	EXPECT_NE(mTarget->GetColorBuffer(), 0u);
	EXPECT_EQ(mTarget->GetDepthBuffer(), 0u);
	EXPECT_EQ(mTarget->GetStencilBuffer(), 0u);
	EXPECT_EQ(mTarget->GetState(), static_cast<uint32_t>(KIVOGfxResource::STATE_READY));
	EXPECT_NE(mTarget->GetGLTexID(), 0u);
	EXPECT_EQ(mTarget->GetBufferWidth(), 256u);
	EXPECT_EQ(Print("target:getSize()"), "256\t256\n");
	EXPECT_EQ(Print("renders"), "1\n");

	// built once: later frames only render
	recorder.Clear();
	Render();
	EXPECT_EQ(recorder.Count("qglCreateFramebuffer"), 0u);
	EXPECT_EQ(Print("renders"), "2\n");
}

TEST_F(KIVOFrameBufferTextureTest, WithoutASizeOrAFormatNothingIsLoggedOrRendered) {
	for (const char* init : {"target:init(0, 256)", "target:init(0, 0)", "target:init(-5, 10)", "target:init(8, 8, 0)"}) {
		SCOPED_TRACE(init);
		EXPECT_EQ(mContext->RunCaptured(std::string(init) + " KIVORenderMgr.setBufferTable({target})"), "");
		QGLCallRecorder recorder;
		EXPECT_EQ(Render(), "");
		EXPECT_EQ(recorder.Count("qglCreateFramebuffer"), 0u);
		EXPECT_EQ(mTarget->GetState(), static_cast<uint32_t>(KIVOGfxResource::STATE_FAILED));
		EXPECT_EQ(Print("renders"), "0\n");
	}
}

TEST_F(KIVOFrameBufferTextureTest, ANewSizeQueuesTheOldObjectsAndTheNextRenderBuildsNewOnes) {
	ASSERT_EQ(Run("target:init(32, 32, KIVOFrameBufferTexture.GL_RGBA8, KIVOFrameBufferTexture.GL_DEPTH_COMPONENT16)\n"
				  "KIVORenderMgr.setBufferTable({target})"),
		0);
	Render();
	ASSERT_NE(mTarget->GetDepthBuffer(), 0u);

	QGLCallRecorder recorder;
	ASSERT_EQ(Run("target:init(128, 64)"), 0);
	EXPECT_EQ(recorder.Count("qglDeleteFramebuffer"), 1u);
	EXPECT_EQ(recorder.Count("qglDeleteRenderbuffer"), 2u);
	EXPECT_EQ(recorder.Count("qglDeleteTexture"), 1u);
	EXPECT_EQ(mTarget->GetGLFramebuffer(), 0u);

	recorder.Clear();
	Render();
	const std::vector<QGLCall> storage = recorder.Of("qglRenderbufferStorage");
	ASSERT_EQ(storage.size(), 1u);
	EXPECT_EQ(storage[0].mArgs, GrabArgs({QGL_RGBA8, 128, 64}));
	EXPECT_EQ(mTarget->GetDepthBuffer(), 0u);
	EXPECT_EQ(Print("target:getSize()"), "128\t64\n");
	EXPECT_EQ(mTarget->GetBufferHeight(), 64u);
	EXPECT_EQ(Print("renders"), "2\n");
}

TEST_F(KIVOFrameBufferTextureTest, AfterANewContextTheTargetIsBuiltAndDrawnAgain) {
	ASSERT_EQ(Run("target:init(16, 16) KIVORenderMgr.setBufferTable({target})"), 0);
	Render();
	ASSERT_TRUE(mGL.Create(kWidth, kHeight)) << mGL.Error().c_str();
	AKUSimGfxContextReady();
	EXPECT_EQ(mTarget->GetState(), static_cast<uint32_t>(KIVOGfxResource::STATE_CPU_LOADED));

	QGLCallRecorder recorder;
	Render();
	EXPECT_EQ(recorder.Count("qglCreateFramebuffer"), 1u);
	EXPECT_EQ(recorder.Count("qglDeleteFramebuffer"), 0u);
	EXPECT_EQ(mTarget->GetState(), static_cast<uint32_t>(KIVOGfxResource::STATE_READY));
	EXPECT_EQ(Print("renders, target:getSize()"), "2\t16\t16\n");
}

TEST_F(KIVOFrameBufferTextureTest, AnIncompleteBufferWritesItsStatusAndEndsFailed) {
	// a depth format is no colour a buffer can hold
	ASSERT_EQ(Run("target:init(16, 16, KIVOFrameBufferTexture.GL_DEPTH_COMPONENT16) KIVORenderMgr.setBufferTable({target})"), 0);
	EXPECT_THAT(Render(), HasSubstr("Failed to create frame buffer texture, status enum: QGL_FRAMEBUFFER_STATUS_INCOMPLETE_ATTACHMENT\n"));
	EXPECT_EQ(mTarget->GetState(), static_cast<uint32_t>(KIVOGfxResource::STATE_FAILED));
	EXPECT_EQ(mTarget->GetGLFramebuffer(), 0u);
	EXPECT_EQ(mTarget->GetColorBuffer(), 0u);

	QGLCallRecorder recorder;
	EXPECT_EQ(Render(), "");
	EXPECT_EQ(recorder.Count("qglCreateFramebuffer"), 0u);
	EXPECT_EQ(Print("renders"), "0\n");

	const std::pair<uint32_t, const char*> names[] = {
		{QGL_FRAMEBUFFER_STATUS_INCOMPLETE_MISSING_ATTACHMENT, "QGL_FRAMEBUFFER_STATUS_INCOMPLETE_MISSING_ATTACHMENT"},
		{QGL_FRAMEBUFFER_STATUS_INCOMPLETE_FORMATS, "QGL_FRAMEBUFFER_STATUS_INCOMPLETE_FORMATS"},
		{QGL_FRAMEBUFFER_STATUS_COMPLETE, "Unknown GL enum"},
		{12345, "Unknown GL enum"},
	};
	for (const auto& [status, name] : names) EXPECT_STREQ(KIVOFrameBufferTexture::StatusName(status), name);
}

// A picture drawn into the target through the buffer table, grabbed from
// it, and drawn from it as a texture onto the screen. Nothing sets a
// viewport for the target yet (layers will): the red strip is narrow enough
// for the screen's viewport too.
TEST_F(KIVOFrameBufferTextureTest, WhatIsRenderedIntoTheTargetIsItsTexture) {
	ASSERT_EQ(Run("target:init(16, 16) target:setClearColor(0, 1, 0, 1) target:setRenderTable({overlay})\n"
				  "KIVORenderMgr.setBufferTable({target}) KIVOGfxDevice.getFrameBuffer():setRenderTable({overlay})\n"
				  "image = KIVOImage.new() target:grabNextFrame(image)\n"
				  "function draw()\n"
				  "  if KIVOGfxDevice.getViewSize() == 16 then\n"
				  "    KIVOGfxDevice.setPenColor(1, 0, 0, 1) KIVODraw.fillRect(-1, -1, -0.875, 1)\n"
				  "  else\n"
				  "    KIVODraw.drawTexture(-1, -1, 1, 1, target)\n"
				  "  end\n"
				  "end"),
		0);
	Render();
	// a red strip on the left, the rest the target's green clear colour
	const KIVOImage* image = GlobalObject<KIVOImage>("image");
	ASSERT_NE(image, nullptr);
	ASSERT_EQ(image->GetWidth(), 16u);
	for (uint32_t y : {0u, 8u, 15u}) {
		EXPECT_EQ(image->GetColor32(0, y), 0xFF0000FFu) << y;
		EXPECT_EQ(image->GetColor32(13, y), 0xFF00FF00u) << y;
	}
	// the whole target stretched over the screen
	KIVOImage screen;
	ASSERT_TRUE(KIVOGfxDevice::Get()->GetDefaultBuffer()->GrabImage(screen));
	EXPECT_EQ(screen.GetColor32(1, kHeight / 2), 0xFF0000FFu);
	EXPECT_EQ(screen.GetColor32(kWidth * 7 / 8, kHeight / 2), 0xFF00FF00u);
}

// A layer in the target's render table draws into the target, through the
// viewport it is given there, and the grab takes what it drew.
TEST_F(KIVOFrameBufferTextureTest, ALayerRendersIntoTheTargetThroughTheBufferTable) {
	ASSERT_EQ(Run("target:init(16, 16) target:setClearColor(0, 1, 0, 1)\n"
				  "local viewport = KIVOViewport.new() viewport:setSize(0, 0, 4, 16) viewport:setScale(4, 16)\n"
				  "layer = KIVOLayer.new() layer:setViewport(viewport) layer:setClearColor(1, 0, 0, 1)\n"
				  "target:setRenderTable({layer})\n"
				  "KIVORenderMgr.setBufferTable({target})\n"
				  "image = KIVOImage.new() target:grabNextFrame(image)"),
		0);
	Render();
	const KIVOImage* image = GlobalObject<KIVOImage>("image");
	ASSERT_NE(image, nullptr);
	ASSERT_EQ(image->GetWidth(), 16u);
	for (uint32_t y : {0u, 8u, 15u}) {
		EXPECT_EQ(image->GetColor32(0, y), 0xFF0000FFu) << y;
		EXPECT_EQ(image->GetColor32(3, y), 0xFF0000FFu) << y;
		EXPECT_EQ(image->GetColor32(4, y), 0xFF00FF00u) << y;
		EXPECT_EQ(image->GetColor32(15, y), 0xFF00FF00u) << y;
	}
	EXPECT_EQ(mTarget->GetState(), static_cast<uint32_t>(KIVOGfxResource::STATE_READY));
}

// A target first bound as a texture in another target's draw is built there:
// the rest of that draw stays in the target being drawn.
TEST_F(KIVOFrameBufferTextureTest, BuildingAtABindLeavesTheDrawInItsOwnTarget) {
	ASSERT_EQ(Run("target:init(16, 16) KIVOGfxDevice.getFrameBuffer():setClearColor(0, 0, 1, 1)\n"
				  "KIVOGfxDevice.getFrameBuffer():setRenderTable({overlay})\n"
				  "function draw()\n"
				  "  KIVODraw.drawTexture(-1, -1, 0, 1, target)\n"
				  "  KIVOGfxDevice.setPenColor(1, 0, 0, 1) KIVODraw.fillRect(0, -1, 1, 1)\n"
				  "end"),
		0);
	Render();
	EXPECT_EQ(mTarget->GetState(), static_cast<uint32_t>(KIVOGfxResource::STATE_READY));
	KIVOImage screen;
	ASSERT_TRUE(KIVOGfxDevice::Get()->GetDefaultBuffer()->GrabImage(screen));
	EXPECT_EQ(screen.GetColor32(kWidth * 7 / 8, kHeight / 2), 0xFF0000FFu);
}

// A target built for its render binds its texture on whichever unit is
// active: the device, which still took the unit for the texture it bound
// there, skipped binding that texture again and drew with the target's.
TEST_F(KIVOFrameBufferTextureTest, BuildingForARenderLeavesTheDeviceBindingItsTexturesAgain) {
	ASSERT_EQ(Run("target:init(16, 16) image = KIVOImage.new() image:init(2, 2) texture = KIVOTexture.new() texture:load(image)"), 0);
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	KIVOTexture* texture = GlobalObject<KIVOTexture>("texture");
	ASSERT_NE(texture, nullptr);
	ASSERT_TRUE(device->BindTexture(texture));
	mTarget->RenderFrame();
	ASSERT_EQ(mTarget->GetState(), static_cast<uint32_t>(KIVOGfxResource::STATE_READY));

	ASSERT_TRUE(device->BindTexture(texture));
	GLint bound = 0;
	glActiveTexture(GL_TEXTURE0);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	EXPECT_EQ(static_cast<uint32_t>(bound), texture->GetGLTexID());
	EXPECT_NE(texture->GetGLTexID(), mTarget->GetGLTexID());
}

// Script misuse: wrong kinds, sizes GL cannot take, finalizers by hand.
TEST_F(KIVOFrameBufferTextureTest, MisuseEndsQuietlyFailed) {
	EXPECT_EQ(Run("target:init('x') target:init({}) pcall(target.init, KIVOFrameBufferTexture, 4, 4)\n"
				  "target:init(2^40, 2^40) KIVORenderMgr.setBufferTable({target})"),
		0);
	Render();
	EXPECT_EQ(mTarget->GetState(), static_cast<uint32_t>(KIVOGfxResource::STATE_FAILED));
	EXPECT_EQ(Run("getmetatable(target).__gc(target) target:init(4, 4) target = nil collectgarbage() collectgarbage()"), 0);
	Render();
}
