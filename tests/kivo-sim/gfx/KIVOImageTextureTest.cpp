#include "kivo-sim/gfx/GfxTestFixtures.h"
#include "kivo-sim/gfx/TextureTestSupport.h"

#include "kivo-sim/gfx/KIVOImageTexture.h"
#include "qx-gfx/qgl.h"
#include "qx-util/color/QXPackedColor.h"
#include "qx-util/color/ZKPixel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {

QXMetaRect<int> Rect(int xMin, int yMin, int xMax, int yMax) {
	QXMetaRect<int> rect;
	rect.Init(xMin, yMin, xMax, yMax);
	return rect;
}

const uint32_t kRed = 0xFF0000FF;
const uint32_t kGreen = 0xFF00FF00;
const uint32_t kBlue = 0xFFFF0000;

} // namespace

using KIVOImageTextureTest = GfxDeviceTest;

// Invalidated rectangles add up and only their bounding rectangle goes to
// the GL texture, which stays the same object.
TEST_F(KIVOImageTextureTest, InvalidatedRegionsReachTheTextureInPlace) {
	KIVOImageTexture texture;
	texture.SetDebugName("canvas");
	texture.InitBlank(4, 4, QXPackedColor::RGBA_8888, ZKPixel::TRUECOLOR);
	texture.FillRect(Rect(0, 0, 4, 4), kRed);
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_EMPTY);
	texture.MarkDirty();
	ASSERT_TRUE(Device().BindTexture(&texture));
	const uint32_t name = texture.GetGLTexID();
	EXPECT_EQ(ReadTexel(name, 3, 3), kRed);
	EXPECT_EQ(Device().GetTextureMemoryUsage(), 64u);

	texture.SetColor32(1, 1, kGreen);
	texture.SetColor32(2, 3, kBlue);
	texture.MarkDirty(Rect(1, 1, 2, 2));
	texture.MarkDirty(Rect(3, 4, 2, 3)); // given max first
	EXPECT_EQ(texture.GetStatus(), KIVOImageTexture::STATUS_REGION);
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_CPU_LOADED);
	{
		QGLCallRecorder recorder;
		ASSERT_TRUE(Device().BindTexture(&texture));
		EXPECT_EQ(recorder.Of("qglTexSubImage2D").at(0).mArgs, Args({0, 1, 1, 2, 3, QGL_RGBA, QGL_PIXEL_TYPE_UNSIGNED_BYTE}));
		EXPECT_EQ(recorder.Count("qglTexImage2D"), 0u);
		EXPECT_EQ(recorder.Count("qglDeleteTexture"), 0u);
	}
	EXPECT_EQ(texture.GetGLTexID(), name);
	EXPECT_EQ(ReadTexel(name, 1, 1), kGreen);
	EXPECT_EQ(ReadTexel(name, 2, 3), kBlue);
	EXPECT_EQ(ReadTexel(name, 0, 0), kRed);
	EXPECT_EQ(Device().GetTextureMemoryUsage(), 64u);

	// a rectangle on a whole-image mark keeps the whole image; one outside
	// is clipped to nothing
	texture.SetColor32(0, 0, kBlue);
	texture.MarkDirty();
	texture.MarkDirty(Rect(1, 1, 2, 2));
	EXPECT_EQ(texture.GetStatus(), KIVOImageTexture::STATUS_WHOLE);
	{
		QGLCallRecorder recorder;
		ASSERT_TRUE(Device().BindTexture(&texture));
		EXPECT_EQ(recorder.Of("qglTexSubImage2D").at(0).mArgs, Args({0, 0, 0, 4, 4, QGL_RGBA, QGL_PIXEL_TYPE_UNSIGNED_BYTE}));
	}
	EXPECT_EQ(ReadTexel(name, 0, 0), kBlue);
	texture.MarkDirty(Rect(10, 10, 20, 20));
	{
		QGLCallRecorder recorder;
		ASSERT_TRUE(Device().BindTexture(&texture));
		EXPECT_EQ(recorder.Count("qglTexSubImage2D"), 0u);
	}

	// a new size or format makes a new texture from the whole picture
	texture.InitBlank(8, 8, QXPackedColor::RGB_888, ZKPixel::TRUECOLOR);
	texture.MarkDirty(Rect(0, 0, 1, 1));
	{
		QGLCallRecorder recorder;
		ASSERT_TRUE(Device().BindTexture(&texture));
		EXPECT_EQ(recorder.Of("qglTexImage2D").at(0).mArgs, Args({0, QGL_RGB, 8, 8, QGL_RGB, QGL_PIXEL_TYPE_UNSIGNED_BYTE}));
	}
	EXPECT_EQ(Device().GetTextureMemoryUsage(), 192u);
	// the same size in another format: a sub-image upload in the old format
	// would read past the new picture
	texture.InitBlank(8, 8, QXPackedColor::A_8, ZKPixel::TRUECOLOR);
	texture.MarkDirty(Rect(0, 0, 8, 8));
	{
		QGLCallRecorder recorder;
		ASSERT_TRUE(Device().BindTexture(&texture));
		EXPECT_EQ(recorder.Of("qglTexImage2D").at(0).mArgs, Args({0, QGL_ALPHA, 8, 8, QGL_ALPHA, QGL_PIXEL_TYPE_UNSIGNED_BYTE}));
		EXPECT_EQ(recorder.Count("qglTexSubImage2D"), 0u);
	}
	texture.InitBlank(8, 8, QXPackedColor::RGB_888, ZKPixel::TRUECOLOR);
	texture.MarkDirty();
	ASSERT_TRUE(Device().BindTexture(&texture));
	EXPECT_EQ(Device().GetTextureMemoryUsage(), 192u);

	// a lost context keeps the picture for the next bind
	texture.FillRect(Rect(0, 0, 8, 8), kGreen);
	texture.MarkDirty();
	RecreateGLContext();
	EXPECT_EQ(Device().GetTextureMemoryUsage(), 0u);
	ASSERT_TRUE(Device().BindTexture(&texture));
	EXPECT_EQ(ReadTexel(texture.GetGLTexID(), 7, 7), kGreen);
	EXPECT_EQ(Device().GetTextureMemoryUsage(), 192u);
}

TEST_F(KIVOImageTextureTest, InvalidatedBeforeItHasPixelsItFailsUntilReleased) {
	KIVOImageTexture::RegisterLuaType();
	KIVOImage::RegisterLuaType();
	EXPECT_EQ(mContext->RunCaptured("texture = KIVOImageTexture.new() print(texture:getSize()) texture:invalidate()"), "0\t0\n");
	KIVOImageTexture* texture = GlobalObject<KIVOImageTexture>("texture");
	ASSERT_NE(texture, nullptr);
	EXPECT_FALSE(Device().BindTexture(texture));
	EXPECT_EQ(texture->GetState(), KIVOGfxResource::STATE_FAILED);

	// pixels and a new invalidate do not help a failed texture
	const std::string output = mContext->RunCaptured(
		"texture:init(4, 2)\n"
		"texture:invalidate(1, 1, 2, 2)\n"
		"print(texture:getSize())\n"
		"print(KIVOImageTexture.GL_LINEAR, KIVOImageTexture.COLOR_FMT_RGBA_8888, texture.setFilter ~= nil, texture.fillRect ~= nil)\n"
		"print(pcall(texture.invalidate, 'not a texture'))\n");
	EXPECT_THAT(output, HasSubstr("4\t2\n133\t5\ttrue\ttrue\n"));
	EXPECT_FALSE(Device().BindTexture(texture));
	EXPECT_EQ(texture->GetState(), KIVOGfxResource::STATE_FAILED);

	// release clears the picture too; then it starts over
	ASSERT_EQ(mContext->Run("texture:release() assert(texture:getSize() == 0)\n"
		"texture:init(2, 2) texture:fillRect(0, 0, 2, 2, 1, 0, 0, 1) texture:invalidate()"), 0);
	EXPECT_EQ(texture->GetState(), KIVOGfxResource::STATE_CPU_LOADED);
	ASSERT_TRUE(Device().BindTexture(texture));
	EXPECT_EQ(ReadTexel(texture->GetGLTexID(), 1, 1), kRed);
	EXPECT_EQ(mContext->RunCaptured("texture:release() print(texture:getSize())"), "TEXTURE: '-'         16 =   0.00MB < \n0\t0\n");
}

// The picture is an image texture's only copy: an upload GL refuses (here a
// side past the context's limit) leaves it whole, and the texture failed.
TEST_F(KIVOImageTextureTest, AFailedUploadKeepsThePictureAndEndsFailed) {
	const uint32_t tooWide = qglQueryCap(QGL_CAPS_MAX_TEXTURE_SIZE) + 1;
	KIVOImageTexture texture;
	texture.SetDebugName("strip");
	ASSERT_TRUE(texture.InitBlank(tooWide, 1, QXPackedColor::A_8, ZKPixel::TRUECOLOR));
	texture.SetColor32(tooWide - 1, 0, 0x80000000);
	texture.MarkDirty();
	std::string log;
	bool bound = true;
	log = CapturedOutput([&] { bound = Device().BindTexture(&texture); });
	EXPECT_FALSE(bound);
	EXPECT_THAT(log, HasSubstr("OPENGL ERROR"));
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_FAILED);
	EXPECT_EQ(texture.GetGLTexID(), 0u);
	EXPECT_EQ(Device().GetTextureMemoryUsage(), 0u);
	ASSERT_TRUE(texture.HasBitmap());
	EXPECT_EQ(texture.GetWidth(), tooWide);
	EXPECT_EQ(texture.GetHeight(), 1u);
	EXPECT_EQ(texture.GetColor32(tooWide - 1, 0), 0x80000000u);
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);

	// release empties it as ever, and a picture that fits then uploads
	texture.Purge();
	EXPECT_FALSE(texture.HasBitmap());
	texture.InitBlank(2, 2, QXPackedColor::RGBA_8888, ZKPixel::TRUECOLOR);
	texture.FillRect(Rect(0, 0, 2, 2), kRed);
	texture.MarkDirty();
	ASSERT_TRUE(Device().BindTexture(&texture));
	EXPECT_EQ(ReadTexel(texture.GetGLTexID(), 1, 1), kRed);
}
