/*
 * Paints the default frame buffer blue with a red strip along its top edge, grabs it into a
 * KIVOImage and checks that image row 0 is the top of the window, although GL puts row 0 at the
 * bottom.
 */
#include "kivo-sim/gfx/GfxTestFixtures.h"

#include "kivo-sim/gfx/KIVOFrameBuffer.h"
#include "kivo-sim/gfx/KIVOImage.h"
#include "qx-gfx/qgl.h"

#include <gtest/gtest.h>

using KIVOFrameBufferGrabTest = GfxDeviceTest;

TEST_F(KIVOFrameBufferGrabTest, GrabbedPicturesHaveTheTopRowFirst) {
	KIVOFrameBuffer* screen = Device().GetDefaultBuffer();
	Device().BindFrameBuffer(screen);
	qglClearColor(0.0f, 0.0f, 1.0f, 1.0f);
	qglClear(QGL_CLEAR_COLOR_BUFFER_BIT);
	// GL counts rows from the bottom: these are the top three of the window
	qglEnable(QGL_SCISSOR_TEST);
	qglScissor(0, kHeight - 3, kWidth, 3);
	qglClearColor(1.0f, 0.0f, 0.0f, 1.0f);
	qglClear(QGL_CLEAR_COLOR_BUFFER_BIT);
	qglDisable(QGL_SCISSOR_TEST);

	KIVOImage image;
	ASSERT_TRUE(screen->GrabImage(image));
	EXPECT_EQ(image.GetWidth(), static_cast<uint32_t>(kWidth));
	EXPECT_EQ(image.GetHeight(), static_cast<uint32_t>(kHeight));
	EXPECT_EQ(image.GetColorFormat(), QXPackedColor::RGBA_8888);
	EXPECT_EQ(image.GetColor32(0, 0), 0xFF0000FFu);
	// Row 2 is the last red row and row 3 the first blue one, so a flip that is off by one row
	// fails here too.
	EXPECT_EQ(image.GetColor32(kWidth - 1, 2), 0xFF0000FFu);
	EXPECT_EQ(image.GetColor32(0, 3), 0xFFFF0000u);
	EXPECT_EQ(image.GetColor32(kWidth - 1, kHeight - 1), 0xFFFF0000u);
}
