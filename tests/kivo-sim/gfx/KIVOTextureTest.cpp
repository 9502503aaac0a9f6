#include "kivo-sim/gfx/GfxTestFixtures.h"
#include "kivo-sim/gfx/ImageFileFixtures.h"
#include "kivo-sim/gfx/TextureTestSupport.h"

#include "kivo-sim/gfx/KIVOImage.h"
#include "kivo-sim/gfx/KIVOTexture.h"
#include "qx-gfx/qgl.h"
#include "qx-util/color/QXPackedColor.h"
#include "qx-util/color/ZKPixel.h"
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/ZipFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// 2x2: opaque red, half-transparent white / opaque blue, clear
const uint32_t kTile[4] = {0xFF0000FF, 0x80FFFFFF, 0xFFFF0000, 0x00000000};

std::string TilePng() {
	PngPicture png;
	png.width = 2;
	png.height = 2;
	png.sample = [](uint32_t x, uint32_t y) { return kTile[y * 2 + x]; };
	return MakePng(png);
}

std::string PalettePng() {
	PngPicture png;
	png.width = 4;
	png.height = 4;
	png.colorType = 3;
	png.bitDepth = 4;
	png.palette = {0xFF0000FF, 0xFF00FF00};
	png.sample = [](uint32_t x, uint32_t) { return x & 1; };
	return MakePng(png);
}

} // namespace

using KIVOTextureTest = GfxDeviceTest;

// A file texture keeps only its path: after the upload the picture goes,
// and a new context decodes the file again, here from inside an archive.
TEST_F(KIVOTextureTest, FileTexturesLoadFromAMountedZipAndDecodeAgainAfterAContextLoss) {
	TempDir dir;
	PvrLayout pvr;
	pvr.mWidth = 2;
	pvr.mHeight = 2;
	pvr.mPixels = CountingBytes(32);
	const std::string archive = dir.Write("game.zip", ZipBuilder()
			.Add("art/tile.png", TilePng(), ZipBuilder::kDeflated)
			.Add("art/odd name #1.pvr", BytesOf(MakePvrFile(pvr)))
			.Add("art/palette.png", PalettePng())
			.Add("art/notes.txt", "not a picture")
			.Build());
	ASSERT_EQ(QXVfsFileSystem::Get().Mount("/game", archive.c_str()), 0);

	KIVOTexture texture;
	texture.InitFromFile("/game/art/tile.png", KIVOTexture::DEFAULT_TRANSFORM, nullptr);
	EXPECT_EQ(texture.GetPath(), "/game/art/tile.png");
	EXPECT_EQ(texture.GetDebugName(), "/game/art/tile.png");
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_CPU_LOADED);
	EXPECT_EQ(texture.GetTexWidth(), 2u);
	EXPECT_EQ(texture.GetTexHeight(), 2u);

	auto expectTile = [&](const char* when) {
		ASSERT_TRUE(Device().BindTexture(&texture)) << when;
		EXPECT_FALSE(texture.GetImage().HasBitmap()) << when;
		// premultiplied on decode: c x a / 256, so 255 at full alpha gives 254
		EXPECT_EQ(ReadTexel(texture.GetGLTexID(), 0, 0), 0xFF0000FEu) << when;
		EXPECT_EQ(ReadTexel(texture.GetGLTexID(), 1, 0), 0x807F7F7Fu) << when;
		EXPECT_EQ(ReadTexel(texture.GetGLTexID(), 0, 1), 0xFFFE0000u) << when;
		EXPECT_EQ(ReadTexel(texture.GetGLTexID(), 1, 1), 0u) << when;
		EXPECT_EQ(Device().GetTextureMemoryUsage(), 16u) << when;
		// and drawn from the unit the device bound it to: the left half of the
		// bottom rows shows texel (0, 0), the top right texel (1, 1)
		ASSERT_TRUE(DrawBoundTextureFullScreen()) << when;
		EXPECT_EQ(ReadPixel(kWidth / 4, kHeight / 4), 0xFF0000FEu) << when;
		EXPECT_EQ(ReadPixel(kWidth / 4, kHeight * 3 / 4), 0xFFFE0000u) << when;
		EXPECT_EQ(ReadPixel(kWidth * 3 / 4, kHeight * 3 / 4), 0u) << when;
	};
	expectTile("first bind");

	RecreateGLContext();
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_CPU_LOADED);
	EXPECT_TRUE(texture.GetImage().HasBitmap());
	EXPECT_EQ(texture.GetTexWidth(), 2u);
	expectTile("after a context loss");

	// a soft release decodes again too
	EXPECT_TRUE(texture.ReleaseIfIdle(0));
	EXPECT_EQ(texture.GetTexWidth(), 2u);
	expectTile("after a soft release");

	// PVR files by their header, whatever the name
	KIVOTexture pvrTexture;
	pvrTexture.InitFromFile("/game/art/odd name #1.pvr", KIVOTexture::DEFAULT_TRANSFORM, "pvr");
	EXPECT_TRUE(pvrTexture.HasPvrData());
	EXPECT_EQ(pvrTexture.GetTexWidth(), 2u);
	ASSERT_TRUE(Device().BindTexture(&pvrTexture));
	EXPECT_FALSE(pvrTexture.HasPvrData());
	EXPECT_EQ(ReadTexel(pvrTexture.GetGLTexID(), 1, 0), 0x07060504u);

	// the default decode expands palettes
	KIVOTexture palette;
	palette.InitFromFile("/game/art/palette.png", KIVOTexture::DEFAULT_TRANSFORM, nullptr);
	{
		QGLCallRecorder recorder;
		ASSERT_TRUE(Device().BindTexture(&palette));
		EXPECT_EQ(recorder.Of("qglTexImage2D").at(0).mArgs, Args({0, QGL_RGB, 4, 4, QGL_RGB, QGL_PIXEL_TYPE_UNSIGNED_BYTE}));
	}
	EXPECT_EQ(ReadTexel(palette.GetGLTexID(), 1, 0), 0xFF00FF00u); // no alpha: nothing to premultiply

	// missing files and folders are reported and leave the texture empty;
	// a file of no known kind fails its build
	for (const char* path : {"/game/art/missing.png", "/game/art", "/game/art/"}) {
		const std::string log = CapturedOutput([&] { texture.InitFromFile(path, KIVOTexture::DEFAULT_TRANSFORM, nullptr); });
		EXPECT_THAT(log, HasSubstr("File not found: /game/art")) << path;
		EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_EMPTY) << path;
		EXPECT_EQ(texture.GetTexWidth(), 0u) << path;
	}
	// the 2 x 2 PVR level counts its 16 bytes
	EXPECT_EQ(Device().GetTextureMemoryUsage(), 16u + 48u);
	texture.InitFromFile("/game/art/notes.txt", KIVOTexture::DEFAULT_TRANSFORM, nullptr);
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_CPU_LOADED);
	EXPECT_FALSE(Device().BindTexture(&texture));
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_FAILED);
}

TEST_F(KIVOTextureTest, PicturesUploadInTheirColourFormat) {
	struct Case {
		uint32_t colorFormat, glFormat, glType, bytesPerPixel;
	};
	const Case cases[] = {
		{QXPackedColor::A_8, QGL_ALPHA, QGL_PIXEL_TYPE_UNSIGNED_BYTE, 1},
		{QXPackedColor::RGB_888, QGL_RGB, QGL_PIXEL_TYPE_UNSIGNED_BYTE, 3},
		{QXPackedColor::RGB_565, QGL_RGB, QGL_UNSIGNED_SHORT_5_6_5, 2},
		{QXPackedColor::RGBA_4444, QGL_RGBA, QGL_UNSIGNED_SHORT_4_4_4_4, 2},
		{QXPackedColor::RGBA_8888, QGL_RGBA, QGL_PIXEL_TYPE_UNSIGNED_BYTE, 4},
	};
	for (const Case& c : cases) {
		KIVOImage image;
		image.InitBlank(4, 2, c.colorFormat, ZKPixel::TRUECOLOR);
		KIVOTexture texture;
		texture.InitFromImage(image, "case");
		QGLCallRecorder recorder;
		ASSERT_TRUE(Device().BindTexture(&texture)) << c.colorFormat;
		EXPECT_EQ(recorder.Of("qglTexImage2D").at(0).mArgs, Args({0, static_cast<double>(c.glFormat), 4, 2,
			static_cast<double>(c.glFormat), static_cast<double>(c.glType)})) << c.colorFormat;
		EXPECT_EQ(texture.GetTextureSize(), 8 * c.bytesPerPixel) << c.colorFormat;
		EXPECT_EQ(qglGetError(), QGL_ERROR_NONE) << c.colorFormat;
	}
	EXPECT_EQ(Device().GetTextureMemoryUsage(), 0u);

	// pictures GL takes no plain upload of fail their build: never a ready
	// texture without pixels
	KIVOImage rgba5551;
	rgba5551.InitBlank(4, 4, QXPackedColor::RGBA_5551, ZKPixel::TRUECOLOR);
	KIVOImage indexed;
	indexed.InitBlank(4, 4, QXPackedColor::RGBA_8888, ZKPixel::INDEX_8);
	for (const KIVOImage* image : {&rgba5551, &indexed}) {
		KIVOTexture texture;
		texture.InitFromImage(*image, "refused");
		QGLCallRecorder recorder;
		EXPECT_FALSE(Device().BindTexture(&texture));
		EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_FAILED);
		EXPECT_EQ(recorder.Count("qglCreateTexture"), 0u);
	}

	// a mip-map filter set before the first bind uploads the chain
	KIVOImage square;
	square.InitBlank(4, 4, QXPackedColor::RGBA_8888, ZKPixel::TRUECOLOR);
	KIVOTexture mipmapped;
	mipmapped.SetFilterModes(QGL_LINEAR_MIPMAP_LINEAR, QGL_LINEAR);
	mipmapped.InitFromImage(square, "mipmapped");
	{
		QGLCallRecorder recorder;
		ASSERT_TRUE(Device().BindTexture(&mipmapped));
		std::vector<double> levels;
		for (const QGLCall& call : recorder.Of("qglTexImage2D")) levels.insert(levels.end(), {call.mArgs[0], call.mArgs[2]});
		EXPECT_EQ(levels, Args({0, 4, 1, 2, 2, 1}));
	}
	EXPECT_EQ(mipmapped.GetTextureSize(), 64u + 16u + 4u);

	// other sizes upload as they are, with a warning
	KIVOImage odd;
	odd.InitBlank(100, 60, QXPackedColor::RGBA_8888, ZKPixel::TRUECOLOR);
	KIVOTexture oddTexture;
	oddTexture.InitFromImage(odd, "odd");
	const std::string log = CapturedOutput([&] { EXPECT_TRUE(Device().BindTexture(&oddTexture)); });
	EXPECT_THAT(log, HasSubstr("TEXTURE: 'odd' is not a power of two (w:100, h:60)"));
	EXPECT_EQ(oddTexture.GetTexWidth(), 100u);
}

// Memory sources keep their picture: later changes to the image are not the
// texture's, and a part of an image can be taken alone.
TEST_F(KIVOTextureTest, ImageTexturesHoldTheirOwnCopy) {
	KIVOImage image;
	image.InitBlank(4, 4, QXPackedColor::RGBA_8888, ZKPixel::TRUECOLOR);
	image.SetColor32(2, 1, 0xFF00FF00);
	KIVOTexture texture;
	texture.InitFromImage(image, nullptr);
	KIVOTexture part;
	part.InitFromImageRect(image, 2, 1, 2, 3, "glyphs");
	image.SetColor32(2, 1, 0xFF0000FF);
	image.Clear();

	EXPECT_EQ(texture.GetImage().GetColor32(2, 1), 0xFF00FF00u);
	ASSERT_TRUE(Device().BindTexture(&texture));
	EXPECT_EQ(ReadTexel(texture.GetGLTexID(), 2, 1), 0xFF00FF00u);
	// memory textures keep the picture for the next context
	EXPECT_TRUE(texture.GetImage().HasBitmap());

	EXPECT_EQ(part.GetTexWidth(), 2u);
	EXPECT_EQ(part.GetTexHeight(), 3u);
	ASSERT_TRUE(Device().BindTexture(&part));
	EXPECT_EQ(ReadTexel(part.GetGLTexID(), 0, 0), 0xFF00FF00u);
	EXPECT_EQ(ReadTexel(part.GetGLTexID(), 1, 0), 0u);

	// an image without a picture loads nothing
	texture.InitFromImage(image, "empty");
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_EMPTY);
	EXPECT_THAT(CapturedOutput([&] { texture.Purge(); }), Not(HasSubstr("TEXTURE:")));
}
