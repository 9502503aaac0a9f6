/*
 * Draws the generator's flat buffer with OpenGL ES and reads single pixels back, so a wrong gap or
 * hole shows as a wrong colour. SetUp makes the Lua context and a small shader program; DrawLeg
 * runs the script, draws the vertices it wrote and waits for the result, and each test then reads
 * pixels by column and row. A pixel's centre lies at ((column + 0.5 - 32) / 8, (row + 0.5 - 16) /
 * 8) in world units.
 */
#include "LegFixtures.h"

#include "qx-gfx/HeadlessGLTest.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const uint32_t kRedPixel = 0xFF0000FF;
// Pixels read with red in the lowest byte, so this is the clear colour 0x11, 0x22, 0x33 of
// DrawLeg, opaque.
const uint32_t kBackground = 0xFF332211;

// World x from -4 to 4 across the 64 pixels, world y from -2 to 2 up the
// 32: 8 pixels a unit, world (0, 0) at the corner of pixels 31/32 and 15/16.
const char* const kVertexShader =
	"attribute vec3 position;\n"
	"attribute vec4 color;\n"
	"varying vec4 vColor;\n"
	"void main() {\n"
	"  gl_Position = vec4(position.x / 4.0, position.z / 2.0, 0.0, 1.0);\n"
	"  vColor = color;\n"
	"}\n";

const char* const kFragmentShader =
	"precision mediump float;\n"
	"varying vec4 vColor;\n"
	"void main() { gl_FragColor = vColor; }\n";

// The leg's slab seen along the depth axis of HAND_RIGHT (orthographic:
// the 3D x across, z up), in the vertex colours; side walls are edge-on.
class LegPixelTest : public HeadlessGLTest {
protected:
	void SetUp() override {
		HeadlessGLTest::SetUp();
		mContext.reset(new LegContext());
		mProgram = glCreateProgram();
		const GLuint vertex = CompileTestShader(GL_VERTEX_SHADER, kVertexShader);
		const GLuint fragment = CompileTestShader(GL_FRAGMENT_SHADER, kFragmentShader);
		ASSERT_TRUE(vertex && fragment);
		glAttachShader(mProgram, vertex);
		glAttachShader(mProgram, fragment);
		// Attribute locations take effect when the program is linked, so both are bound before
		// that; DrawLeg relies on 0 and 1.
		glBindAttribLocation(mProgram, 0, "position");
		glBindAttribLocation(mProgram, 1, "color");
		glLinkProgram(mProgram);
	}

	void TearDown() override { mContext.reset(); }

	void DrawLeg(const std::string& segments, const std::string& points, float size) {
		ASSERT_EQ(mContext->Run("Gen.createLegGeometry(flat, smooth, " + segments + ", " + points + ", " + std::to_string(size) +
			", 0.01, Gen.HAND_RIGHT, 0, false, 0, 1, {})"), 0);
		KIVOVertexBuffer& flat = Flat();
		ASSERT_GT(flat.GetLength(), 0u);
		glViewport(0, 0, kWidth, kHeight);
		glClearColor(0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		glUseProgram(mProgram);
		const uint8_t* bytes = static_cast<const uint8_t*>(flat.GetBytes());
		// The bytes come straight from the buffer's memory, so it must not change before the draw.
		// A vertex is 28 bytes: position at 0, a normal at 12 that is skipped here, and colour at
		// 24.
		glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 28, bytes);
		glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 28, bytes + 24);
		glEnableVertexAttribArray(0);
		glEnableVertexAttribArray(1);
		glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(flat.GetLength() / 28));
		glFinish();
	}

	std::unique_ptr<LegContext> mContext;
	GLuint mProgram = 0;
};

} // namespace

TEST_F(LegPixelTest, AStrokeThroughAPathPointLeavesAGapTwoPointZeroZeroTwoSizesWide) {
	// size 1: the band covers y -1 to 1 (rows 8 to 23), the gap x -1.001 to 1.001
	DrawLeg("{-3.5, 0, 3.5, 0, 1, 0, 0, 1}", "{0, 0}", 1.0f);
	for (int row : {8, 15, 23}) {
		EXPECT_EQ(ReadPixel(10, row), kRedPixel) << "band left of the point, row " << row;
		EXPECT_EQ(ReadPixel(50, row), kRedPixel) << "band right of the point, row " << row;
		EXPECT_EQ(ReadPixel(23, row), kRedPixel) << "x -1.06, just outside the gap";
		EXPECT_EQ(ReadPixel(40, row), kRedPixel) << "x 1.06, just outside the gap";
		// Column 23 is centred on x = -1.0625 and column 24 on -0.9375, so the cut at -1.001 falls
		// between them; 39 and 40 mirror this.
		for (int column = 24; column <= 39; ++column) EXPECT_EQ(ReadPixel(column, row), kBackground) << "gap, column " << column;
	}
	EXPECT_EQ(ReadPixel(10, 7), kBackground) << "below the band";
	EXPECT_EQ(ReadPixel(10, 24), kBackground) << "above the band";
}

TEST_F(LegPixelTest, ARingOfStrokesLeavesItsMiddleEmpty) {
	// a square ring of side 3 and half-width 0.25 around the origin
	DrawLeg("{-1.5, -1.5, 1.5, -1.5, 1, 0, 0, 1,  1.5, -1.5, 1.5, 1.5, 1, 0, 0, 1,"
			" 1.5, 1.5, -1.5, 1.5, 1, 0, 0, 1,  -1.5, 1.5, -1.5, -1.5, 1, 0, 0, 1}", "{}", 0.25f);
	EXPECT_EQ(ReadPixel(32, 16), kBackground) << "the middle";
	// Pixel (36, 20) is at x and y 0.5625, well within the ring's inner edge at 1.5 - 0.25 = 1.25.
	EXPECT_EQ(ReadPixel(36, 20), kBackground) << "inside the ring";
	EXPECT_EQ(ReadPixel(32, 4), kRedPixel) << "bottom side, y -1.5";
	EXPECT_EQ(ReadPixel(32, 28), kRedPixel) << "top side, y 1.5";
	EXPECT_EQ(ReadPixel(20, 16), kRedPixel) << "left side, x -1.5";
	EXPECT_EQ(ReadPixel(44, 16), kRedPixel) << "right side, x 1.5";
	EXPECT_EQ(ReadPixel(4, 16), kBackground) << "outside the ring";
}
