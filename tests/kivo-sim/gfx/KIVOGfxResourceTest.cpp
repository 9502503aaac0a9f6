/*
 * Follows graphics resources through their states: empty, loaded on the CPU, built in GL, or
 * failed. Loading prepares data without building anything in GL, the first Activate creates the GL
 * object, and releasing an idle resource or replacing the context takes it back to the loaded
 * state, from which the next bind rebuilds it. Age is counted in rendered frames since the last
 * bind, so the tests call RenderFrames to let time pass. A recorder shows which GL objects are
 * created and deleted on the way.
 */
#include "kivo-sim/gfx/GfxTestFixtures.h"

#include "kivo-sim/scene/KIVORenderMgr.h"
#include "qx-gfx/qgl.h"

#include <GLES2/gl2.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

void RenderFrames(int count) {
	for (int i = 0; i < count; ++i) KIVORenderMgr::Get()->RenderFrame();
}

size_t GLDeletes(const QGLCallRecorder& recorder) {
	size_t count = 0;
	// With position 0, rfind matches only at the start of the name, so this counts deletes of
	// textures, framebuffers and other objects alike.
	for (const QGLCall& call : recorder.Calls()) count += call.mFunction.rfind("qglDelete", 0) == 0 ? 1 : 0;
	return count;
}

} // namespace

using KIVOGfxResourceTest = GfxDeviceTest;

TEST_F(KIVOGfxResourceTest, AResourceIsBuiltAtItsFirstBind) {
	TestTexture texture;
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_EMPTY);
	{
		QGLCallRecorder recorder;
		EXPECT_FALSE(texture.Activate());
		EXPECT_THAT(recorder.Functions(), IsEmpty());
	}

	texture.LoadCPUSide();
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_CPU_LOADED);
	EXPECT_EQ(texture.mName, 0u);

	RenderFrames(2);
	EXPECT_TRUE(texture.Activate());
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_READY);
	EXPECT_TRUE(glIsTexture(texture.mName));
	EXPECT_EQ(texture.GetLastRenderStamp(), 2u);
	EXPECT_EQ(texture.GetAge(), 0u);

	// a new source: the GL texture goes at once, the next bind builds anew
	QGLCallRecorder recorder;
	const uint32_t oldName = texture.mName;
	texture.LoadCPUSide();
	EXPECT_EQ(recorder.Of("qglDeleteTexture").at(0).mArgs[0], oldName);
	EXPECT_FALSE(glIsTexture(oldName));
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_CPU_LOADED);
	EXPECT_EQ(texture.mLoads, 2);
}

TEST_F(KIVOGfxResourceTest, AFailedBuildStaysFailedWithoutRetrying) {
	TestTexture texture;
	texture.mFailBuild = true;
	texture.LoadCPUSide();
	EXPECT_FALSE(texture.Activate());
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_FAILED);
	EXPECT_FALSE(texture.Activate());
	EXPECT_EQ(texture.mBuilds, 1);
	// A failed resource also refuses to load again, so mLoads stays 1; Purge below takes it back
	// to empty.
	texture.LoadCPUSide();
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_FAILED);
	EXPECT_EQ(texture.mLoads, 1);

	texture.Purge();
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_EMPTY);
	EXPECT_FALSE(texture.mHasCPUData);
}

TEST_F(KIVOGfxResourceTest, SoftReleaseGivesUpResourcesIdleForTheGivenAge) {
	TestTexture texture;
	texture.LoadCPUSide();
	ASSERT_TRUE(texture.Activate());
	RenderFrames(1);
	EXPECT_EQ(texture.GetAge(), 1u);
	// Idle for one frame: below a limit of 2, but a limit of 1 is reached, since age and limit may
	// be equal.
	EXPECT_FALSE(texture.ReleaseIfIdle(2));
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_READY);

	QGLCallRecorder recorder;
	EXPECT_TRUE(texture.ReleaseIfIdle(1));
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_CPU_LOADED);
	EXPECT_EQ(recorder.Count("qglDeleteTexture"), 1u);

	// it rebuilds at its next bind, and age 0 releases whatever was bound last
	ASSERT_TRUE(texture.Activate());
	EXPECT_TRUE(texture.ReleaseIfIdle(0));
	EXPECT_FALSE(texture.ReleaseIfIdle(0)); // only READY resources release

	TestTexture pinned;
	// A resource that cannot be reloaded would be lost by a release, so it stays READY even after
	// 5 idle frames.
	pinned.mReloadable = false;
	pinned.LoadCPUSide();
	ASSERT_TRUE(pinned.Activate());
	RenderFrames(5);
	EXPECT_FALSE(pinned.ReleaseIfIdle(1));
	EXPECT_EQ(pinned.GetState(), KIVOGfxResource::STATE_READY);
}

TEST_F(KIVOGfxResourceTest, AResourceBoundThisFrameIsNeverOldEnoughToRelease) {
	TestTexture texture;
	texture.LoadCPUSide();
	RenderFrames(3);
	ASSERT_TRUE(texture.Activate());
	// render counter 3 minus 10 wraps below zero; the resource is 0 frames old
	for (uint32_t age : {4u, 10u, 0xFFFFFFFFu}) {
		// Checking stamp 3 against 3 - 4, which wraps to 4294967295, would release it; the age of
		// 0 has to be compared with the limit instead.
		EXPECT_FALSE(texture.ReleaseIfIdle(age)) << age;
		EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_READY) << age;
	}
}

TEST_F(KIVOGfxResourceTest, ANewContextRebuildsEveryResourceWithoutDeletingOldNames) {
	TestTexture ready;
	TestTexture failed;
	TestTexture loaded;
	TestTexture empty;
	ready.LoadCPUSide();
	ASSERT_TRUE(ready.Activate());
	failed.mFailBuild = true;
	failed.LoadCPUSide();
	failed.Activate();
	loaded.LoadCPUSide();
	const uint32_t oldName = ready.mName;
	ASSERT_NE(oldName, 0u);

	QGLCallRecorder recorder;
	RecreateGLContext();
	// Mesa hands out the same names again: an old name deleted now would
	// delete a new object
	EXPECT_EQ(GLDeletes(recorder), 0u);
	EXPECT_EQ(ready.GetState(), KIVOGfxResource::STATE_CPU_LOADED);
	EXPECT_EQ(ready.mName, 0u);
	// The ready texture is loaded a second time, and the empty one is loaded too; the failed one
	// is left alone.
	EXPECT_EQ(ready.mLoads, 2);
	EXPECT_EQ(failed.GetState(), KIVOGfxResource::STATE_FAILED);
	EXPECT_EQ(failed.mLoads, 1);
	EXPECT_EQ(loaded.GetState(), KIVOGfxResource::STATE_CPU_LOADED);
	EXPECT_EQ(empty.GetState(), KIVOGfxResource::STATE_CPU_LOADED);

	// nothing is built until each is bound
	EXPECT_EQ(recorder.Count("qglCreateTexture"), 0u);
	EXPECT_TRUE(Device().BindTexture(&ready));
	EXPECT_EQ(ready.GetState(), KIVOGfxResource::STATE_READY);
	EXPECT_TRUE(glIsTexture(ready.mName));
	EXPECT_EQ(recorder.Count("qglCreateTexture"), 1u);
	EXPECT_FALSE(failed.Activate());
	// Counted before the test's own qglDeleteFramebuffer below, which would add to it.
	EXPECT_EQ(GLDeletes(recorder), 0u);

	// the rebuilt texture really holds its pixel in the new context
	const uint32_t framebuffer = qglCreateFramebuffer();
	qglBindFramebuffer(QGL_FRAMEBUFFER, framebuffer);
	// GLES2 cannot read a texture back directly, so it is attached to a framebuffer and read as a
	// pixel of that.
	qglFramebufferTexture2D(QGL_FRAMEBUFFER, QGL_COLOR_ATTACHMENT0, ready.mName, 0);
	EXPECT_EQ(ReadPixel(0, 0), ready.mPixel);
	qglBindFramebuffer(QGL_FRAMEBUFFER, 0);
	qglDeleteFramebuffer(framebuffer);
}

TEST_F(KIVOGfxResourceTest, QueuedDeletesReachGLBeforeReturning) {
	const uint32_t texture = qglCreateTexture();
	// GL treats a new name as a texture only after its first bind, so without this glIsTexture
	// would be false.
	qglBindTexture(texture);
	ASSERT_TRUE(glIsTexture(texture));
	Device().QueueGLDelete(KIVOGfxDevice::GL_OBJECT_TEXTURE, texture);
	EXPECT_FALSE(glIsTexture(texture));

	QGLCallRecorder recorder;
	// Kind 99 is unknown to the device: the entry is dropped without a GL call.
	Device().QueueGLDelete(99, 5);
	Device().ProcessGLDeletes();
	EXPECT_THAT(recorder.Functions(), IsEmpty());
}

TEST_F(KIVOGfxResourceTest, ResourcesLeaveTheDeviceListWhenDestroyed) {
	const uint32_t before = Device().GetResourceCount();
	{
		TestTexture a;
		TestTexture b;
		EXPECT_EQ(Device().GetResourceCount(), before + 2);
	}
	EXPECT_EQ(Device().GetResourceCount(), before);
}

TEST_F(KIVOGfxResourceTest, ResourcesOutlivingTheDeviceSendNothingToGL) {
	TestTexture* texture = new TestTexture();
	texture->LoadCPUSide();
	ASSERT_TRUE(texture->Activate());
	// Takes the device away first; the texture is on the heap so that it can outlive it while
	// still holding a GL name.
	mContext.reset();
	QGLCallRecorder recorder;
	delete texture;
	EXPECT_THAT(recorder.Functions(), IsEmpty());
}

TEST_F(GfxDeviceWithoutContextTest, BindingWithoutAContextIsReported) {
	TestTexture texture;
	texture.LoadCPUSide();
	QGLCallRecorder recorder;
	const std::string output = CapturedOutput([&] { EXPECT_FALSE(texture.Activate()); });
	EXPECT_THAT(output, HasSubstr("Unable to bind graphics resource - missing graphics device"));
	// Not FAILED, which would block later binds: the loaded data is still there to build from.
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_CPU_LOADED);
	EXPECT_THAT(recorder.Functions(), IsEmpty());
}

TEST_F(KIVOGfxResourceTest, ScriptsAskTheAgeAndReleaseIdleResources) {
	ASSERT_EQ(mContext->Run("texture = TestTexture.new()"), 0);
	TestTexture* texture = GlobalObject<TestTexture>("texture");
	ASSERT_NE(texture, nullptr);
	texture->LoadCPUSide();
	ASSERT_TRUE(texture->Activate());
	RenderFrames(3);
	// The age is 3, so a limit of 4 refuses and -1 releases; read as unsigned 0xFFFFFFFF, it would
	// refuse. The age stays 3 after the release, and the final softRelease returns false because
	// the resource is no longer READY. Through pcall the error for a wrong argument becomes a
	// result, so the script runs to its end.
	const std::string output = mContext->RunCaptured(
		"print(texture:getAge())\n"
		"print(texture:softRelease(4), texture:softRelease(-1))\n"
		"print(texture:getAge(), texture:softRelease())\n"
		"print(pcall(texture.getAge, 'not a texture'))\n");
	EXPECT_THAT(output, HasSubstr("3\nfalse\ttrue\n3\tfalse\n"));
	EXPECT_EQ(texture->GetState(), KIVOGfxResource::STATE_CPU_LOADED);
}
