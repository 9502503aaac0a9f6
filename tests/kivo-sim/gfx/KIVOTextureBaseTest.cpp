#include "kivo-sim/gfx/GfxTestFixtures.h"
#include "kivo-sim/gfx/TextureTestSupport.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOPvrHeader.h"
#include "qx-gfx/qgl.h"

#include <GLES2/gl2.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// A texture made from PVR bytes held in memory, through the base's upload.
class PvrTexture : public KIVOTextureBase {
public:
	PvrTexture() { SimpleRTTI<KIVOTextureBase>(this); }
	~PvrTexture() override { Purge(); }

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<PvrTexture>::Get(); }
	const char* TypeName() const override { return "PvrTexture"; }

	void Load(const std::vector<uint8_t>& file) {
		Purge();
		mFile = file;
		LoadCPUSide();
	}

	bool IsReloadable() override { return !mFile.empty(); }
	void OnFreeCPUData() override {
		KIVOTextureBase::OnFreeCPUData();
		mFile.clear();
	}
	void OnLoadCPUData() override {
		KIVOPvrHeader header;
		if (KIVOPvrHeader::GetHeader(mFile.data(), mFile.size(), header)) SetTextureSize(header.mWidth, header.mHeight);
	}
	void OnBuildGPUObject() override { CreateFromPVR(mFile.data(), mFile.size()); }

	std::vector<uint8_t> mFile;
};

std::vector<uint8_t> Rgba8888Pvr(uint32_t width, uint32_t height, uint32_t mipMapCount, const std::vector<uint8_t>& pixels) {
	PvrLayout layout;
	layout.mWidth = width;
	layout.mHeight = height;
	layout.mMipMapCount = mipMapCount;
	layout.mPixels = pixels;
	return MakePvrFile(layout);
}

} // namespace

using KIVOTextureBaseTest = GfxDeviceTest;

TEST_F(KIVOTextureBaseTest, PvrLevelsUploadInTheirGLFormatAndCountTheirBytes) {
	// 2x2 RGBA: red, green / blue, white, and bytes past the level
	std::vector<uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
	pixels.resize(32);
	PvrTexture texture;
	texture.SetDebugName("tiny");
	texture.Load(Rgba8888Pvr(2, 2, 0, pixels));
	EXPECT_EQ(texture.GetTexWidth(), 2u);
	{
		QGLCallRecorder recorder;
		const std::string log = CapturedOutput([&] { ASSERT_TRUE(Device().BindTexture(&texture)); });
		EXPECT_THAT(log, HasSubstr("TEXTURE: '+'         16 =   0.00MB < tiny"));
		ASSERT_EQ(recorder.Count("qglTexImage2D"), 1u);
		EXPECT_EQ(recorder.Of("qglTexImage2D")[0].mArgs, Args({0, QGL_RGBA, 2, 2, QGL_RGBA, QGL_PIXEL_TYPE_UNSIGNED_BYTE}));
	}
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_READY);
	EXPECT_EQ(texture.GetTextureSize(), 16u);
	EXPECT_EQ(Device().GetTextureMemoryUsage(), 16u);
	EXPECT_EQ(ReadTexel(texture.GetGLTexID(), 0, 0), 0xFF0000FFu);
	EXPECT_EQ(ReadTexel(texture.GetGLTexID(), 1, 0), 0xFF00FF00u);
	EXPECT_EQ(ReadTexel(texture.GetGLTexID(), 0, 1), 0xFFFF0000u);

	// a mip chain of a 16-bit type: every level down to 1x1
	PvrTexture chain;
	PvrLayout layout;
	layout.mWidth = 8;
	layout.mHeight = 8;
	layout.mMipMapCount = 1;
	layout.mPixelType = 0x13;
	layout.mBitCount = 16;
	layout.mPixels = CountingBytes(128 + 32 + 8 + 2);
	chain.Load(MakePvrFile(layout));
	{
		QGLCallRecorder recorder;
		ASSERT_TRUE(Device().BindTexture(&chain));
		std::vector<double> levels;
		for (const QGLCall& call : recorder.Of("qglTexImage2D")) {
			levels.push_back(call.mArgs[0]);
			EXPECT_EQ(call.mArgs[1], QGL_RGB);
			EXPECT_EQ(call.mArgs[5], QGL_UNSIGNED_SHORT_5_6_5);
		}
		EXPECT_EQ(levels, Args({0, 1, 2, 3}));
	}
	EXPECT_EQ(chain.GetTextureSize(), 170u);
	EXPECT_EQ(Device().GetTextureMemoryUsage(), 16u + 170u);

	// release: the GL texture goes, the log counts it down, the size reads 0
	const uint32_t name = chain.GetGLTexID();
	const std::string log = CapturedOutput([&] { chain.Purge(); });
	EXPECT_THAT(log, HasSubstr("TEXTURE: '-'        170 =   0.00MB < "));
	EXPECT_FALSE(glIsTexture(name));
	EXPECT_EQ(Device().GetTextureMemoryUsage(), 16u);
	EXPECT_EQ(chain.GetTexWidth(), 0u);
	EXPECT_EQ(chain.GetState(), KIVOGfxResource::STATE_EMPTY);
}

// Mesa has no PVRTC: the upload's GL error must end in a clean failure, with
// nothing counted and no GL texture left behind.
TEST_F(KIVOTextureBaseTest, CompressedPvrFailsCleanlyWhereGLLacksTheFormat) {
	PvrLayout layout;
	layout.mPixelType = 0x19;
	layout.mBitCount = 4;
	layout.mAlphaMask = 0;
	layout.mPixels = CountingBytes(32);
	PvrTexture texture;
	texture.Load(MakePvrFile(layout));

	QGLCallRecorder recorder;
	std::string log;
	const bool bound = [&] {
		bool result = false;
		log = CapturedOutput([&] { result = Device().BindTexture(&texture); });
		return result;
	}();
	ASSERT_EQ(recorder.Count("qglCompressedTexImage2D"), 1u);
	EXPECT_EQ(recorder.Of("qglCompressedTexImage2D")[0].mArgs, Args({0, QGL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 4, 4, 32}));
	if (qglHasExtension("GL_IMG_texture_compression_pvrtc")) {
		EXPECT_TRUE(bound);
		EXPECT_EQ(texture.GetTextureSize(), 32u);
		return;
	}
	EXPECT_FALSE(bound);
	EXPECT_THAT(log, HasSubstr("OPENGL ERROR: QGL_ERROR_"));
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_FAILED);
	EXPECT_EQ(texture.GetGLTexID(), 0u);
	EXPECT_FALSE(glIsTexture(static_cast<GLuint>(recorder.Of("qglBindTexture").at(0).mArgs[0])));
	EXPECT_EQ(texture.GetTextureSize(), 0u);
	EXPECT_EQ(Device().GetTextureMemoryUsage(), 0u);
	EXPECT_THAT(log, ::testing::Not(HasSubstr("TEXTURE:")));
	EXPECT_TRUE(texture.mFile.empty()); // purged
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);

	// the RGBA form is chosen by a non-zero alpha mask
	layout.mAlphaMask = 1;
	texture.Load(MakePvrFile(layout));
	recorder.Clear();
	Device().BindTexture(&texture);
	EXPECT_EQ(recorder.Of("qglCompressedTexImage2D").at(0).mArgs[1], QGL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG);
}

// Neither inconsistent headers nor pixel types without a GL upload reach GL.
TEST_F(KIVOTextureBaseTest, PvrDataThatCannotUploadCreatesNoTexture) {
	PvrLayout rgb555;
	rgb555.mPixelType = 0x14;
	rgb555.mBitCount = 16;
	rgb555.mPixels = CountingBytes(32);
	PvrLayout pastTheData;
	pastTheData.mMipMapCount = 1;
	pastTheData.mPixels = CountingBytes(64);
	for (const PvrLayout& layout : {rgb555, pastTheData}) {
		PvrTexture texture;
		texture.Load(MakePvrFile(layout));
		QGLCallRecorder recorder;
		EXPECT_FALSE(texture.Activate());
		EXPECT_EQ(recorder.Count("qglCreateTexture"), 0u);
		EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_FAILED);
	}
}

// A full chain of a plain type, as tools write it: 256 x 256 RGBA 8888 in
// 349,524 bytes, nine levels down to 1 x 1, each counted as it is.
TEST_F(KIVOTextureBaseTest, APlainPvrWithAFullMipChainUploadsEveryLevel) {
	PvrTexture texture;
	texture.Load(Rgba8888Pvr(256, 256, 9, CountingBytes(349524)));
	QGLCallRecorder recorder;
	ASSERT_TRUE(Device().BindTexture(&texture));
	std::vector<double> sides;
	for (const QGLCall& call : recorder.Of("qglTexImage2D")) sides.push_back(call.mArgs[2]);
	EXPECT_EQ(sides, Args({256, 128, 64, 32, 16, 8, 4, 2, 1}));
	EXPECT_EQ(texture.GetTextureSize(), 349524u);
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);
}

// A side GL would refuse (past the context's limit) never reaches it.
TEST_F(KIVOTextureBaseTest, PvrSidesPastTheContextsLimitReachNoGL) {
	const uint32_t tooLong = qglQueryCap(QGL_CAPS_MAX_TEXTURE_SIZE) + 1;
	PvrLayout layout;
	layout.mWidth = 1;
	layout.mHeight = tooLong;
	layout.mPixelType = 0x1B;
	layout.mBitCount = 8;
	layout.mPixels = CountingBytes(tooLong);
	PvrTexture texture;
	texture.Load(MakePvrFile(layout));
	ASSERT_EQ(texture.GetTexHeight(), tooLong);
	QGLCallRecorder recorder;
	EXPECT_FALSE(texture.Activate());
	EXPECT_EQ(recorder.Count("qglCreateTexture"), 0u);
	EXPECT_EQ(recorder.Count("qglTexImage2D"), 0u);
	EXPECT_EQ(texture.GetState(), KIVOGfxResource::STATE_FAILED);
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);
}

TEST_F(KIVOTextureBaseTest, FiltersAndWrapReachGLAtTheBindAfterTheyChange) {
	KIVOLuaFactoryClass<PvrTexture>::Get();
	ASSERT_EQ(mContext->Run("texture = PvrTexture.new()"), 0);
	PvrTexture* texture = GlobalObject<PvrTexture>("texture");
	ASSERT_NE(texture, nullptr);
	texture->Load(Rgba8888Pvr(2, 2, 0, CountingBytes(32)));
	TestTexture other;
	other.LoadCPUSide();

	auto parameters = [&](const char* script) {
		if (script) {
			EXPECT_EQ(mContext->Run(script), 0) << script;
		}
		QGLCallRecorder recorder;
		Device().BindTexture(&other);
		Device().BindTexture(texture);
		std::vector<double> sent;
		for (const QGLCall& call : recorder.Of("qglTexParameteri")) sent.insert(sent.end(), call.mArgs.begin(), call.mArgs.end());
		return sent;
	};
	// created: the defaults, wrap first
	EXPECT_EQ(parameters(nullptr), Args({QGL_TEXTURE_WRAP_S, QGL_CLAMP_TO_EDGE, QGL_TEXTURE_WRAP_T, QGL_CLAMP_TO_EDGE,
		QGL_TEXTURE_MIN_FILTER, QGL_LINEAR, QGL_TEXTURE_MAG_FILTER, QGL_NEAREST}));
	EXPECT_THAT(parameters(nullptr), IsEmpty());
	// wrap alone waits for the next filter change
	EXPECT_THAT(parameters("texture:setWrap(true)"), IsEmpty());
	EXPECT_EQ(parameters("texture:setFilter(PvrTexture.GL_NEAREST)"), Args({QGL_TEXTURE_WRAP_S, QGL_REPEAT, QGL_TEXTURE_WRAP_T,
		QGL_REPEAT, QGL_TEXTURE_MIN_FILTER, QGL_NEAREST, QGL_TEXTURE_MAG_FILTER, QGL_NEAREST}));
	EXPECT_EQ(parameters("texture:setWrap(false) texture:setFilter(PvrTexture.GL_LINEAR_MIPMAP_NEAREST, PvrTexture.GL_LINEAR)"),
		Args({QGL_TEXTURE_WRAP_S, QGL_CLAMP_TO_EDGE, QGL_TEXTURE_WRAP_T, QGL_CLAMP_TO_EDGE, QGL_TEXTURE_MIN_FILTER,
			QGL_LINEAR_MIPMAP_NEAREST, QGL_TEXTURE_MAG_FILTER, QGL_LINEAR}));
	GLint wrap = 0;
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
	EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);

	// a context loss keeps the settings and sends them again with the new texture
	RecreateGLContext();
	EXPECT_EQ(parameters(nullptr), Args({QGL_TEXTURE_WRAP_S, QGL_CLAMP_TO_EDGE, QGL_TEXTURE_WRAP_T, QGL_CLAMP_TO_EDGE,
		QGL_TEXTURE_MIN_FILTER, QGL_LINEAR_MIPMAP_NEAREST, QGL_TEXTURE_MAG_FILTER, QGL_LINEAR}));

	const std::string output = mContext->RunCaptured(
		"print(texture:getSize())\n"
		"print(PvrTexture.GL_LINEAR, PvrTexture.GL_NEAREST_MIPMAP_NEAREST, PvrTexture.GL_RGBA4, PvrTexture.GL_RGB5_A1,"
		" PvrTexture.GL_DEPTH_COMPONENT16, PvrTexture.GL_STENCIL_INDEX8, PvrTexture.GL_RGBA8)\n"
		"texture:setFilter('linear')\n"
		"texture:release()\n"
		"print(texture:getSize())\n"
		"print(pcall(texture.release, 'not a texture'))\n");
	EXPECT_THAT(output, HasSubstr("2\t2\n133\t138\t89\t84\t92\t93\t90\n"));
	EXPECT_THAT(output, HasSubstr("expected a 'number' but got a 'string'"));
	EXPECT_THAT(output, HasSubstr("\n0\t0\n"));
	EXPECT_EQ(texture->GetMinFilter(), QGL_LINEAR_MIPMAP_NEAREST); // the string was refused
	EXPECT_EQ(texture->GetState(), KIVOGfxResource::STATE_EMPTY);
}

// Texture memory follows the textures that exist: a context loss takes the
// memory with it, and the rebuilt textures count it once again.
TEST_F(KIVOTextureBaseTest, AContextLossTakesTheTextureMemoryWithIt) {
	PvrTexture a;
	PvrTexture b;
	a.Load(Rgba8888Pvr(4, 4, 0, CountingBytes(64)));
	b.Load(Rgba8888Pvr(8, 8, 0, CountingBytes(256)));
	ASSERT_TRUE(Device().BindTexture(&a));
	ASSERT_TRUE(Device().BindTexture(&b));
	EXPECT_EQ(Device().GetTextureMemoryUsage(), 64u + 256u);

	RecreateGLContext();
	EXPECT_EQ(Device().GetTextureMemoryUsage(), 0u);
	EXPECT_EQ(a.GetState(), KIVOGfxResource::STATE_CPU_LOADED);
	ASSERT_TRUE(Device().BindTexture(&a));
	ASSERT_TRUE(Device().BindTexture(&b));
	EXPECT_EQ(Device().GetTextureMemoryUsage(), 64u + 256u);
	EXPECT_EQ(ReadTexel(b.GetGLTexID(), 1, 0), 0x07060504u);
}

// A texture that fails to bind must not draw with whatever was bound before
// it, nor count as bound the next time.
TEST_F(KIVOTextureBaseTest, AFailedOrDestroyedTextureLeavesNothingBound) {
	PvrTexture good;
	good.Load(Rgba8888Pvr(2, 2, 0, CountingBytes(32)));
	PvrTexture bad;
	PvrLayout layout;
	layout.mPixelType = 0x14;
	layout.mBitCount = 16;
	layout.mPixels = CountingBytes(32);
	bad.Load(MakePvrFile(layout));

	ASSERT_TRUE(Device().BindTexture(&good));
	for (int attempt = 0; attempt < 2; ++attempt) {
		QGLCallRecorder recorder;
		EXPECT_FALSE(Device().BindTexture(&bad)) << attempt;
		EXPECT_EQ(Device().GetBoundTexture(0), nullptr) << attempt;
		GLint bound = -1;
		glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
		EXPECT_EQ(bound, 0) << attempt;
		EXPECT_EQ(recorder.Of("qglBindTexture").back().mArgs, Args({0})) << attempt;
	}
	EXPECT_TRUE(Device().BindTexture(&good));
	GLint bound = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	EXPECT_EQ(static_cast<uint32_t>(bound), good.GetGLTexID());

	// a texture bound and then destroyed leaves its unit: another texture at
	// the same address is bound for real, not taken for it
	for (int round = 0; round < 2; ++round) {
		PvrTexture scoped;
		scoped.Load(Rgba8888Pvr(2, 2, 0, CountingBytes(32)));
		ASSERT_TRUE(scoped.Activate()) << round;
		QGLCallRecorder recorder;
		ASSERT_TRUE(Device().BindTexture(1, &scoped)) << round;
		EXPECT_EQ(recorder.Of("qglBindTexture").at(0).mArgs, Args({static_cast<double>(scoped.GetGLTexID())})) << round;
	}
	EXPECT_EQ(Device().GetBoundTexture(1), nullptr);
}
