/*
 * Runs the simulation through its host calls, as an embedding program would: announce the graphics
 * context, set the view size, render. The results are read back from the device, the recorded GL
 * calls, the frame counters and Lua, including the resize listener that a size change triggers.
 */
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/scene/KIVORenderMgr.h"
#include "kivo-sim/sim/AKUSim.h"
#include "kivo-sim/sim/SimTestContext.h"
#include "qx-gfx/HeadlessGLTest.h"
#include "qx-gfx/QGLCallRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using AKUSimGfxTest = HeadlessGLTest;

TEST_F(AKUSimGfxTest, TheHostSetsTheDeviceUpAndRendersFrames) {
	auto context = std::make_unique<SimTestContext>();
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	EXPECT_FALSE(device->GetHasContext());
	AKUSimGfxContextReady();
	EXPECT_TRUE(device->GetHasContext());
	EXPECT_TRUE(device->IsProgrammable());

	AKUSimSetViewSize(kWidth, kHeight);
	// Created after the setup, so its counts hold only the calls of the two frames.
	QGLCallRecorder recorder;
	AKUSimRender();
	AKUSimRender();
	// each frame binds the screen and clears it
	EXPECT_EQ(recorder.Count("qglBindFramebuffer"), 2u);
	EXPECT_EQ(recorder.Count("qglClear"), 2u);
	EXPECT_EQ(KIVORenderMgr::Get()->GetRenderCounter(), 2u);
	EXPECT_EQ(context->RunCaptured("print(KIVOSim.getElapsedFrames())"), "2\n");
	EXPECT_EQ(ReadPixel(1, 1), 0u); // cleared to transparent black
	context.reset();
}

TEST_F(AKUSimGfxTest, ANewViewSizeReachesTheResizeListenerOnce) {
	SimTestContext context;
	ASSERT_EQ(context.Run("KIVOGfxDevice.setListener(KIVOGfxDevice.EVENT_RESIZE, function(w, h) print('resize', w, h) end)"), 0);
	std::string output = CapturedOutput([] {
		// The repeated 200 x 100 changes nothing and stays silent; one differing side, as in 200 x
		// 101, is enough for an event.
		AKUSimSetViewSize(200, 100);
		AKUSimSetViewSize(200, 100);
		AKUSimSetViewSize(200, 101);
	});
	EXPECT_EQ(output, "resize\t200\t100\nresize\t200\t101\n");
	EXPECT_EQ(KIVOGfxDevice::Get()->GetViewWidth(), 200u);
	EXPECT_EQ(context.RunCaptured("print(KIVOGfxDevice.getViewSize())"), "200\t101\n");

	// an error in the listener is reported, not raised through the host
	ASSERT_EQ(context.Run("KIVOGfxDevice.setListener(KIVOGfxDevice.EVENT_RESIZE, function() error('boom') end)"), 0);
	// A negative width reads back as 0, and the new size holds although the listener failed.
	output = CapturedOutput([] { AKUSimSetViewSize(-5, 10); });
	EXPECT_THAT(output, testing::HasSubstr("boom"));
	EXPECT_EQ(KIVOGfxDevice::Get()->GetViewWidth(), 0u);
}
