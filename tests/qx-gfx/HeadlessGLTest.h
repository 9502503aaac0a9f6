#ifndef HEADLESS_GL_TEST_H
#define HEADLESS_GL_TEST_H

#include "platform/egl/EGLHeadlessContext.h"

#include <gtest/gtest.h>

#include <cstdint>

// A test with a real, current OpenGL ES context and no display: Mesa's
// software renderer behind the surfaceless EGL platform.
class HeadlessGLTest : public ::testing::Test {
protected:
	static const int kWidth = 64;
	static const int kHeight = 32;

	void SetUp() override { ASSERT_TRUE(mGL.Create(kWidth, kHeight)) << mGL.Error().c_str(); }

	EGLHeadlessContext mGL;
};

// RGBA bytes of one pixel of the bound frame buffer, red in the lowest byte.
uint32_t ReadPixel(int x, int y);

// A compiled shader of a test's own program; 0 when it does not compile.
uint32_t CompileTestShader(uint32_t type, const char* source);

#endif
