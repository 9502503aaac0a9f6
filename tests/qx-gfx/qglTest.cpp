/*
 * Checks the engine's GL wrappers from two sides: their lookup functions, which run without a
 * context, and the calls they make, which run on a real headless one. Tables of pairs cover the
 * translation of enums and of version strings. The context tests compare what the wrappers report
 * with what plain GL calls and read-back pixels say, and a recorder shows whether a call got
 * through to GL at all.
 */
#include "qx-gfx/HeadlessGLTest.h"
#include "qx-gfx/QGLCallRecorder.h"
#include "qx-gfx/qgl.h"

#include <GLES2/gl2.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// GL itself reuses small values: GL_LINES is 1 like GL_ONE, and GL_POINTS is 0 like GL_ZERO. Two
// engine numbers can therefore share a result, and 0 is a valid one, so a missing value needs the
// separate QGL_NO_GL_VALUE.
TEST(qglEnums, RemapFollowsTheEngineNumbering) {
	const struct {
		uint32_t mEngine;
		uint32_t mGL;
	} cases[] = {
		{QGL_ONE, GL_ONE},
		{QGL_LINES, GL_ONE},
		{QGL_ZERO, GL_ZERO},
		{QGL_POINTS, GL_ZERO},
		{QGL_DST_ALPHA, GL_DST_ALPHA},
		{QGL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT16},
		{QGL_STENCIL_INDEX8, GL_STENCIL_INDEX8},
		{QGL_BGRA, 0x80E1},
		{QGL_TEXTURE, 0x1702},
		{QGL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0x8C01},
		{QGL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0x8C02},
		{QGL_UNSIGNED_SHORT_4_4_4_4_REV, 0x8365},
		{QGL_PROGRAM_DELETE_STATUS, GL_DELETE_STATUS},
		{QGL_SHADER_INFO_LOG_LENGTH, GL_INFO_LOG_LENGTH},
		{QGL_PIXEL_TYPE_UNSIGNED_BYTE, GL_UNSIGNED_BYTE},
		{QGL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE},
		{QGL_REPEAT, GL_REPEAT},
		// reserved numbers, errors, statuses and anything past the table have no GL value
		{12, QGL_NO_GL_VALUE},
		{QGL_ERROR_NONE, QGL_NO_GL_VALUE},
		{QGL_FRAMEBUFFER_STATUS_COMPLETE, QGL_NO_GL_VALUE},
		{64, QGL_NO_GL_VALUE},
		{171, QGL_NO_GL_VALUE},
		{QGL_TOTAL_ENUMS, QGL_NO_GL_VALUE},
		{0xFFFFFFFF, QGL_NO_GL_VALUE},
	};
	for (const auto& c : cases) EXPECT_EQ(_remapEnum(c.mEngine), c.mGL) << c.mEngine;
}

// The way back is ambiguous because GL uses 1 for both GL_ONE and GL_LINES; here 1 reads as
// QGL_ONE and 0 as QGL_ZERO. GL_TRIANGLES gives QGL_NO_ENUM, so this is no general inverse of
// _remapEnum.
TEST(qglEnums, MapFromGLKnowsBlendFactorsAndStatusesOnly) {
	EXPECT_EQ(qglMapFromGLEnum(GL_ONE), QGL_ONE);
	EXPECT_EQ(qglMapFromGLEnum(GL_ZERO), QGL_ZERO);
	EXPECT_EQ(qglMapFromGLEnum(GL_ONE_MINUS_SRC_ALPHA), QGL_ONE_MINUS_SRC_ALPHA);
	EXPECT_EQ(qglMapFromGLEnum(GL_SRC_ALPHA_SATURATE), QGL_SRC_ALPHA_SATURATE);
	EXPECT_EQ(qglMapFromGLEnum(GL_FRAMEBUFFER_COMPLETE), QGL_FRAMEBUFFER_STATUS_COMPLETE);
	EXPECT_EQ(qglMapFromGLEnum(GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS), QGL_FRAMEBUFFER_STATUS_INCOMPLETE_DIMENSIONS);
	EXPECT_EQ(qglMapFromGLEnum(GL_TRIANGLES), QGL_NO_ENUM);
	EXPECT_EQ(qglMapFromGLEnum(0xDEAD), QGL_NO_ENUM);
}

TEST(qglEnums, ErrorNamesCoverTheNamedErrorsOnly) {
	EXPECT_STREQ(qglErrorName(QGL_ERROR_NONE), "QGL_ERROR_NONE");
	EXPECT_STREQ(qglErrorName(QGL_ERROR_INVALID_ENUM), "QGL_ERROR_INVALID_ENUM");
	EXPECT_STREQ(qglErrorName(QGL_ERROR_STACK_UNDERFLOW), "QGL_ERROR_STACK_UNDERFLOW");
	EXPECT_STREQ(qglErrorName(QGL_ERROR_UNKNOWN), "");
	EXPECT_STREQ(qglErrorName(0), "");
}

// A digit alone is not enough: "OpenGL ES 2" gives 0 while "OpenGL ES 2.0" gives 2. The text
// before the number may differ, as in "OpenGL ES-CM 1.1", or be absent.
TEST(qglCaps, MajorVersionIsReadFromTheVersionString) {
	const struct {
		const char* mVersion;
		uint32_t mMajor;
	} cases[] = {
		{"OpenGL ES 2.0 Apple A5", 2},
		{"OpenGL ES 3.2 Mesa 22.3.6", 3},
		{"OpenGL ES-CM 1.1", 1},
		{"OpenGL ES 2.0", 2},
		{"4.6 Mesa", 4},
		// nothing readable: treated as no shaders
		{"OpenGL ES ", 0},
		{"OpenGL ES 2", 0},
		{"", 0},
		{nullptr, 0},
	};
	for (const auto& c : cases) EXPECT_EQ(qglMajorVersionOf(c.mVersion), c.mMajor) << (c.mVersion ? c.mVersion : "null");
}

TEST(qglCaps, AbsentUntilDetected) {
	// Neither a context nor qglDetectCaps comes first in this test: an undetected cap must read 0,
	// the same as an unsupported one.
	for (uint32_t cap = 0; cap <= 4; ++cap) EXPECT_EQ(qglQueryCap(cap), 0u) << cap;
}

using qglContextTest = HeadlessGLTest;

TEST_F(qglContextTest, CapsComeFromTheRealContext) {
	// Has to come before the queries below, which answer from what this call found.
	qglDetectCaps();
	GLint units = 0;
	GLint maxSize = 0;
	glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
	// Rules out a failed query, which would leave units at 0 and could match a cap that was never
	// detected.
	ASSERT_GT(units, 0);

	EXPECT_EQ(qglQueryCap(QGL_CAPS_IS_PROGRAMMABLE), 1u);
	EXPECT_EQ(qglQueryCap(QGL_CAPS_SUPPORTS_FRAMEBUFFER), 1u);
	EXPECT_EQ(qglQueryCap(QGL_CAPS_MAX_TEXTURE_UNITS), static_cast<uint32_t>(units));
	EXPECT_EQ(qglQueryCap(QGL_CAPS_MAX_TEXTURE_SIZE), static_cast<uint32_t>(maxSize));
	EXPECT_EQ(qglQueryCap(4), 0u);
	EXPECT_THAT(qglGetString(QGL_VERSION), HasSubstr("OpenGL ES"));
}

TEST_F(qglContextTest, ExtensionsAreAskedOfTheContext) {
	// Mesa's software renderer has no PVRTC: callers must see it absent.
	EXPECT_FALSE(qglHasExtension("GL_IMG_texture_compression_pvrtc"));
	// Which extensions are listed depends on the driver, so either one will do.
	EXPECT_TRUE(qglHasExtension("GL_OES_depth24") || qglHasExtension("GL_OES_rgb8_rgba8"));
	// whole names only
	EXPECT_FALSE(qglHasExtension("GL_OES"));
	// A substring search finds an empty name in any string, so this case needs handling of its
	// own.
	EXPECT_FALSE(qglHasExtension(""));
}

// Each entry passes a number without a GL value, sometimes beside a valid one:
// qglBlendFunc(QGL_ONE, 999) must be dropped whole. A refused call makes no GL call, prints a
// report, leaves no GL error behind and, where it returns something, gives 0, an empty string or
// QGL_NO_ENUM.
TEST_F(qglContextTest, NumbersOutsideTheTableNeverReachGL) {
	const std::function<void()> refused[] = {
		[] { qglEnable(12); },
		[] { qglDisable(0xFFFFFFFF); },
		[] { qglBlendFunc(QGL_ONE, 999); },
		[] { qglCullFace(QGL_ERROR_NONE); },
		[] { qglDepthFunc(62); },
		[] { qglDrawArrays(QGL_FRAMEBUFFER_STATUS_COMPLETE, 0, 3); },
		[] { qglTexParameteri(QGL_TEXTURE_MIN_FILTER, 160); },
		[] { qglVertexAttribPointer(0, 4, 171, false, 16, nullptr); },
		[] { qglBindBuffer(18, 1); },
		[] { qglBindFramebuffer(64, 0); },
		[] { EXPECT_EQ(qglCreateShader(147), 0u); },
		[] { EXPECT_STREQ(qglGetString(153), ""); },
		[] { EXPECT_EQ(qglCheckFramebufferStatus(QGL_TOTAL_ENUMS), QGL_NO_ENUM); },
	};
	for (const auto& call : refused) {
		// Its destructor clears the observer, so it has to end with each pass, before the next
		// recorder registers itself.
		QGLCallRecorder recorder;
		testing::internal::CaptureStdout();
		call();
		const std::string report = testing::internal::GetCapturedStdout();
		// The message is evaluated only when the check fails, so [0] is read only if a call was
		// recorded.
		EXPECT_TRUE(recorder.Calls().empty()) << recorder.Calls()[0].mFunction;
		EXPECT_THAT(report, HasSubstr("refused"));
		EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);
	}

	QGLCallRecorder recorder;
	qglEnable(QGL_BLEND);
	// The counterpart to the loop: a valid number is recorded and changes GL's state, so the empty
	// recordings above do mean refusal.
	EXPECT_THAT(recorder.Functions(), ElementsAre("qglEnable"));
	EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(qglContextTest, ErrorsComeBackAsEngineNumbersOneAtATime) {
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);
	// GL rejects a width that is not positive with GL_INVALID_VALUE. Reading an error also clears
	// it, hence the second read finds none.
	qglLineWidth(-1);
	EXPECT_EQ(qglGetError(), QGL_ERROR_INVALID_VALUE);
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);
	// Goes straight to GL, because a wrapper refuses numbers outside its table and GL would then
	// raise no error.
	glEnable(0x1234);
	EXPECT_EQ(qglGetError(), QGL_ERROR_INVALID_ENUM);
}

TEST_F(qglContextTest, ClearTranslatesItsFlagsBitByBit) {
	qglClearColor(1, 0, 0, 1);
	qglClear(QGL_CLEAR_COLOR_BUFFER_BIT | QGL_CLEAR_DEPTH_BUFFER_BIT | QGL_CLEAR_STENCIL_BUFFER_BIT);
	EXPECT_EQ(ReadPixel(3, 3), 0xFF0000FFu);

	// no colour bit: the colour buffer keeps its red
	qglClearColor(0, 0, 1, 1);
	qglClear(0);
	// Had the colour bit been set by mistake, the pixel would now be blue, 0xFFFF0000.
	qglClear(QGL_CLEAR_DEPTH_BUFFER_BIT);
	EXPECT_EQ(ReadPixel(3, 3), 0xFF0000FFu);
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);
}

TEST_F(qglContextTest, ObjectsAreCreatedOneNameAtATime) {
	const uint32_t texture = qglCreateTexture();
	EXPECT_NE(texture, 0u);
	EXPECT_NE(qglCreateTexture(), texture);
	EXPECT_NE(qglCreateBuffer(), 0u);
	EXPECT_NE(qglCreateFramebuffer(), 0u);
	EXPECT_NE(qglCreateRenderbuffer(), 0u);
	// A framebuffer without attachments is incomplete, so this passes only if qglCreateFramebuffer
	// left the binding alone.
	EXPECT_EQ(qglCheckFramebufferStatus(QGL_FRAMEBUFFER), QGL_FRAMEBUFFER_STATUS_COMPLETE);
	qglDeleteTexture(texture);
	EXPECT_FALSE(glIsTexture(texture));
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);
}

TEST_F(qglContextTest, TextureUploadsTakeTightlyPackedRows) {
	// three RGB pixels per row: 9 bytes, which GL's default 4-byte row
	// alignment would misread
	const uint8_t pixels[] = {
		255, 0, 0, 0, 255, 0, 0, 0, 255,
		255, 255, 255, 0, 0, 0, 255, 255, 0,
	};
	const uint32_t texture = qglCreateTexture();
	qglBindTexture(texture);
	// With 4-byte alignment the second row would start at byte 12 instead of 9, and its third
	// pixel at byte 18, just past the array.
	qglTexImage2D(0, QGL_RGB, 3, 2, QGL_RGB, QGL_PIXEL_TYPE_UNSIGNED_BYTE, pixels);
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);

	const uint32_t framebuffer = qglCreateFramebuffer();
	qglBindFramebuffer(QGL_FRAMEBUFFER, framebuffer);
	qglFramebufferTexture2D(QGL_FRAMEBUFFER, QGL_COLOR_ATTACHMENT0, texture, 0);
	ASSERT_EQ(qglCheckFramebufferStatus(QGL_FRAMEBUFFER), QGL_FRAMEBUFFER_STATUS_COMPLETE);
	// The last pixel uploaded, yellow, is at (2, 1), since the first row of the data lands at y 0.
	// An RGB texture has no alpha, which reads back as 255.
	EXPECT_EQ(ReadPixel(2, 1), 0xFF00FFFFu);
	EXPECT_EQ(ReadPixel(1, 0), 0xFF00FF00u);
}

TEST(EGLHeadlessContext, AFreshContextStartsOverWithItsNames) {
	EGLHeadlessContext gl;
	ASSERT_TRUE(gl.Create(16, 16)) << gl.Error().c_str();
	EXPECT_EQ(gl.Width(), 16);
	const uint32_t first = qglCreateTexture();
	// GL does not count a generated name as a texture until it is first bound, so a nonzero name
	// is enough here.
	EXPECT_TRUE(glIsTexture(first) || first != 0);

	// No Destroy comes between: Create itself has to replace the live context.
	ASSERT_TRUE(gl.Create(8, 4)) << gl.Error().c_str();
	EXPECT_EQ(gl.Height(), 4);
	// the old context went with its objects; nothing carries over
	EXPECT_FALSE(glIsTexture(first));
	GLint viewport[4] = {0, 0, 0, 0};
	glGetIntegerv(GL_VIEWPORT, viewport);
	// A viewport left at 16 by 16 would stretch drawing beyond the new 8 by 4 target.
	EXPECT_EQ(viewport[2], 8);
	EXPECT_EQ(viewport[3], 4);
	gl.Destroy();
	EXPECT_FALSE(gl.IsReady());
}
