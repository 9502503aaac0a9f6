#include "kivo-sim/gfx/GfxTestFixtures.h"

#include "kivo-sim/gfx/KIVOShader.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "kivo-sim/gfx/KIVOVertexFormatMgr.h"
#include "qx-gfx/qgl.h"
#include "qx-util/color/QXColorVec.h"

#include <GLES2/gl2.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

using ::testing::HasSubstr;

namespace {

class KIVOShaderTest : public GfxDeviceTest {
protected:
	void SetUp() override {
		GfxDeviceTest::SetUp();
		KIVOShaderMgr::Affirm();
		KIVOShader::RegisterLuaType();
		KIVOShaderMgr::RegisterLuaType();
		QXMetaRect<float> whole;
		whole.Init(0, 0, kWidth, kHeight);
		Device().ApplyViewport(whole);
		qglClearColor(0, 0, 0, 0);
		qglClear(QGL_CLEAR_COLOR_BUFFER_BIT);
	}

	// A textured quad through the device's stream, in clip space.
	void DrawQuad(float xMin, float xMax) {
		Device().UseVertexPreset(KIVOVertexFormatMgr::XYZWUVC);
		Device().SetPrimitiveType(QGL_TRIANGLES);
		QXMetaVec2D<float> corners[4] = {{xMin, 1}, {xMax, 1}, {xMax, -1}, {xMin, -1}};
		QXMetaVec2D<float> uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
		Device().EmitQuad(corners, uvs);
		Device().FlushBatch();
	}

	// A one-texel texture on unit 0, sampled without mipmaps.
	void BindTexel(TestTexture& texture, uint32_t rgba) {
		texture.mPixel = rgba;
		texture.LoadCPUSide();
		ASSERT_TRUE(Device().BindTexture(&texture));
		qglTexParameteri(QGL_TEXTURE_MIN_FILTER, QGL_NEAREST);
		qglTexParameteri(QGL_TEXTURE_MAG_FILTER, QGL_NEAREST);
	}
};

// Channels of the pixel within one step of the expected floats.
::testing::AssertionResult PixelNear(int x, int y, float r, float g, float b, float a) {
	const uint32_t pixel = ReadPixel(x, y);
	const float expected[4] = {r, g, b, a};
	for (int channel = 0; channel < 4; ++channel) {
		const int actual = static_cast<int>((pixel >> (channel * 8)) & 0xFF);
		const int wanted = static_cast<int>(std::lround(expected[channel] * 255.0f));
		if (std::abs(actual - wanted) > 1) {
			return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") channel " << channel << " is " << actual
			                                     << ", expected " << wanted;
		}
	}
	return ::testing::AssertionSuccess();
}

float UniformFloat(uint32_t program, const char* name, int component = 0) {
	float values[16] = {};
	glGetUniformfv(program, glGetUniformLocation(program, name), values);
	return values[component];
}

int UniformInt(uint32_t program, const char* name) {
	int value = -99;
	glGetUniformiv(program, glGetUniformLocation(program, name), &value);
	return value;
}

std::string SourceOf(uint32_t shader) {
	char text[1024] = {};
	glGetShaderSource(shader, sizeof(text), nullptr, text);
	return text;
}

} // namespace

TEST_F(KIVOShaderTest, EveryBuiltInShaderDrawsTheExpectedPixels) {
	// texel (0.25, 0.5, 1, 0.5) under the vertex colour (1, 0.5, 0.25, 1)
	TestTexture texture;
	BindTexel(texture, 0x80FF8040);
	const float texel[4] = {64 / 255.0f, 128 / 255.0f, 1, 128 / 255.0f};
	const float pen[4] = {1, 0.5f, 0.25f, 1};
	Device().SetPenRGBA(pen[0], pen[1], pen[2], pen[3]);

	// five columns of the 64-pixel-wide view, one per shader
	const float columns[6] = {-1, -0.6f, -0.2f, 0.2f, 0.6f, 1};
	Device().BindShaderPreset(KIVOShaderMgr::DECK2D_SHADER);
	DrawQuad(columns[0], columns[1]);
	Device().BindShaderPreset(KIVOShaderMgr::DECK2D_TEX_ONLY_SHADER);
	DrawQuad(columns[1], columns[2]);
	Device().BindShaderPreset(KIVOShaderMgr::FONT_SHADER);
	DrawQuad(columns[2], columns[3]);

	// lines and shapes take no UV: XYZWC vertices
	Device().BindShaderPreset(KIVOShaderMgr::LINE_SHADER);
	Device().UseVertexPreset(KIVOVertexFormatMgr::XYZWC);
	Device().SetPrimitiveType(QGL_TRIANGLES);
	const float line[6][2] = {{columns[3], 1}, {columns[4], 1}, {columns[4], -1}, {columns[3], 1}, {columns[4], -1}, {columns[3], -1}};
	for (int triangle = 0; triangle < 2; ++triangle) {
		Device().ReservePrimitive();
		for (int corner = 0; corner < 3; ++corner) {
			Device().Write(QXMetaVec4D<float>(line[(triangle * 3) + corner][0], line[(triangle * 3) + corner][1], 0, 1));
			Device().WriteFinalColor4b();
		}
		Device().CommitPrimitive();
	}
	Device().FlushBatch();

	// the mesh shader applies the world transform on the GPU: a quad written
	// over the first column lands in the last, coloured by vertex and pen
	Device().BindShaderPreset(KIVOShaderMgr::MESH_SHADER);
	// the pen set while the mesh shader is bound reaches its "ucolor" too
	Device().SetPenRGBA(pen[0], pen[1], pen[2], pen[3]);
	QXMetaMatrix4x4<float> shift;
	shift.Translate(columns[4] - columns[0], 0, 0);
	Device().SetVertexTransform(KIVOGfxDevice::WORLD_TRANSFORM, shift);
	DrawQuad(columns[0], columns[1]);
	Device().ResetVertexTransform(KIVOGfxDevice::WORLD_TRANSFORM);
	ASSERT_EQ(qglGetError(), QGL_ERROR_NONE);

	const int y = kHeight / 2;
	EXPECT_TRUE(PixelNear(6, y, texel[0] * pen[0], texel[1] * pen[1], texel[2] * pen[2], texel[3] * pen[3]));  // DECK2D
	EXPECT_TRUE(PixelNear(19, y, texel[0], texel[1], texel[2], texel[3]));                                    // TEX_ONLY
	// FONT: coverage times the vertex colour, whatever the texel's colour
	EXPECT_TRUE(PixelNear(32, y, pen[0] * texel[3], pen[1] * texel[3], pen[2] * texel[3], pen[3] * texel[3]));
	EXPECT_TRUE(PixelNear(44, y, pen[0], pen[1], pen[2], pen[3]));  // LINE
	EXPECT_TRUE(PixelNear(57, y, texel[0] * pen[0] * pen[0], texel[1] * pen[1] * pen[1], texel[2] * pen[2] * pen[2], texel[3]));
	// nothing drawn where the mesh quad was written
	EXPECT_TRUE(PixelNear(6, 2, texel[0] * pen[0], texel[1] * pen[1], texel[2] * pen[2], texel[3] * pen[3]));

	// the built-ins are made once each and sources carry the prelude
	KIVOShader& deck = KIVOShaderMgr::Get()->GetShader(KIVOShaderMgr::DECK2D_SHADER);
	EXPECT_EQ(&deck, &KIVOShaderMgr::Get()->GetShader(KIVOShaderMgr::DECK2D_SHADER));
	const uint32_t vertex = KIVOShader::CompileShader(QGL_VERTEX_SHADER, "void main () { gl_Position = vec4 ( 0.0 ); }\n");
	const uint32_t fragment = KIVOShader::CompileShader(QGL_FRAGMENT_SHADER, "void main () { gl_FragColor = vec4 ( 1.0 ); }\n");
	const std::string prelude = "#define LOWP lowp\n #define MEDP mediump\n precision mediump int; precision mediump float;";
	EXPECT_EQ(SourceOf(vertex), prelude + " void main () { gl_Position = vec4 ( 0.0 ); }\n");
	EXPECT_EQ(SourceOf(fragment), prelude + "precision mediump int;\n precision mediump float;\nvoid main () { gl_FragColor = vec4 ( 1.0 ); }\n");
	qglDeleteShader(vertex);
	qglDeleteShader(fragment);
}

TEST_F(KIVOShaderTest, UniformValuesReachTheProgramAsTheirTypes) {
	ASSERT_EQ(mContext->Run(
		"shader = KIVOShader.new()\n"
		"shader:reserveUniforms(8)\n"
		"shader:declareUniform(1, 'tint', KIVOShader.UNIFORM_COLOR)\n"
		"shader:declareUniformFloat(2, 'level', 0.25)\n"
		"shader:declareUniformInt(3, 'steps', 7)\n"
		"shader:declareUniform(4, 'pen', KIVOShader.UNIFORM_PEN_COLOR)\n"
		"shader:declareUniformSampler(5, 'sampler')\n"
		"shader:declareUniform(6, 'model', KIVOShader.UNIFORM_TRANSFORM)\n"
		"shader:declareUniform(7, 'viewProj', KIVOShader.UNIFORM_VIEW_PROJ)\n"
		"shader:declareUniform(8, 'palette', KIVOShader.UNIFORM_WORLD_MATRIX_ARRAY, 4)\n"
		"shader:load([[\n"
		"  uniform mat4 model; uniform mat4 viewProj; uniform mat4 palette [ 4 ];\n"
		"  attribute vec4 position; attribute vec2 uv; attribute vec4 color;\n"
		"  varying MEDP vec2 uvVarying;\n"
		"  void main () {\n"
		"    gl_Position = position * model * viewProj; uvVarying = uv;\n"
		"    if ( position.z > 100.0 ) gl_Position = position * palette [ 0 ];\n"
		"  }\n"
		"]], [[\n"
		"  uniform vec4 tint; uniform vec4 pen; uniform float level; uniform int steps; uniform sampler2D sampler;\n"
		"  varying MEDP vec2 uvVarying;\n"
		"  void main () {\n"
		"    gl_FragColor = vec4 ( level, float ( steps ) / 16.0, 0.0, 1.0 );\n"
		"    if ( level > 100.0 ) gl_FragColor = tint + pen + texture2D ( sampler, uvVarying );\n"
		"  }\n"
		"]])\n"
		"shader:setVertexAttribute(1, 'position') shader:setVertexAttribute(2, 'uv') shader:setVertexAttribute(3, 'color')\n"
		// bounded: refused counts and indexes change nothing
		"shader:reserveUniforms(1e12) shader:reserveUniforms(65536)\n"
		"shader:declareUniformFloat(0, 'level', 9) shader:declareUniformFloat(9, 'level', 9)\n"
		"shader:declareUniformFloat(-3, 'level', 9) shader:clearUniform(0/0)\n"),
		0);
	KIVOShader* shader = GlobalObject<KIVOShader>("shader");
	ASSERT_NE(shader, nullptr);
	ASSERT_EQ(shader->GetUniformCount(), 8u);

	// the first draw: every declared value goes in at the activation
	Device().SetPenRGBA(0.5f, 0.25f, 1, 1);
	Device().BindShader(shader);
	ASSERT_EQ(shader->GetState(), KIVOGfxResource::STATE_READY);
	const uint32_t program = shader->GetProgram();
	DrawQuad(-1, 0);
	EXPECT_FLOAT_EQ(UniformFloat(program, "level"), 0.25f);
	EXPECT_EQ(UniformInt(program, "steps"), 7);
	EXPECT_EQ(UniformInt(program, "sampler"), 0);  // unit 1 is GL unit 0
	EXPECT_FLOAT_EQ(UniformFloat(program, "tint", 2), 1);
	EXPECT_FLOAT_EQ(UniformFloat(program, "model", 5), 1);

	// the device's pen colour and view-projection reach a bound shader at once
	Device().SetPenRGBA(0.5f, 0.25f, 0.75f, 1);
	EXPECT_FLOAT_EQ(UniformFloat(program, "pen", 2), 0.75f);
	QXMetaMatrix4x4<float> view;
	view.Translate(3, 4, 5);
	QXMetaMatrix4x4<float> projection;
	projection.Scale(2, 2, 2);
	Device().SetVertexTransform(KIVOGfxDevice::VIEW_TRANSFORM, view);
	Device().SetVertexTransform(KIVOGfxDevice::PROJ_TRANSFORM, projection);
	// view then projection; sent transposed, so the translation ends each row
	EXPECT_FLOAT_EQ(UniformFloat(program, "viewProj", 3), 6);
	EXPECT_FLOAT_EQ(UniformFloat(program, "viewProj", 7), 8);
	EXPECT_FLOAT_EQ(UniformFloat(program, "viewProj", 0), 2);
	Device().ResetVertexTransform(KIVOGfxDevice::VIEW_TRANSFORM);
	Device().ResetVertexTransform(KIVOGfxDevice::PROJ_TRANSFORM);

	// values set between draws wait for the shader's next activation
	QXColorVec tint(0.125f, 0.5f, 0.25f, 1);
	QXMetaAffine3D<float> model;
	model.Ident();
	model.m[QXMetaAffine3D<float>::C3_R0] = 0.5f;
	KIVOAttrOp colorOp;
	colorOp.SetValue<QXColorVec*>(&tint);
	EXPECT_TRUE(shader->HandleAttrOp(1, colorOp, KIVOAttrOp::OP_SET));
	KIVOAttrOp modelOp;
	modelOp.SetValue<QXMetaAffine3D<float>*>(&model);
	EXPECT_TRUE(shader->HandleAttrOp(6, modelOp, KIVOAttrOp::OP_SET));
	ASSERT_EQ(mContext->Run("shader:setAttr(2, 0.75) shader:setAttr(3, 12.9) shader:setAttr(5, 2)"), 0);
	EXPECT_FLOAT_EQ(UniformFloat(program, "level"), 0.25f);

	QGLCallRecorder recorder;
	Device().BindShader(nullptr);
	Device().BindShader(shader);
	DrawQuad(0, 1);
	EXPECT_FLOAT_EQ(UniformFloat(program, "level"), 0.75f);
	EXPECT_EQ(UniformInt(program, "steps"), 12);
	EXPECT_EQ(UniformInt(program, "sampler"), 1);
	EXPECT_FLOAT_EQ(UniformFloat(program, "tint", 1), 0.5f);
	EXPECT_FLOAT_EQ(UniformFloat(program, "model", 12), 0.5f);
	// unchanged values are not sent again; a palette with no list sends nothing
	EXPECT_EQ(recorder.Count("qglUniform4fv"), 1u);
	EXPECT_EQ(recorder.Count("qglUniformMatrix4fv"), 1u);

	// the first draw kept its value: only the second changed
	EXPECT_TRUE(PixelNear(10, 16, 0.25f, 7 / 16.0f, 0, 1));
	EXPECT_TRUE(PixelNear(50, 16, 0.75f, 12 / 16.0f, 0, 1));

	// the same colour again sends nothing; the attribute hook's edges
	recorder.Clear();
	EXPECT_TRUE(shader->HandleAttrOp(1, colorOp, KIVOAttrOp::OP_SET));
	Device().BindShader(nullptr);
	Device().BindShader(shader);
	EXPECT_EQ(recorder.Count("qglUniform4fv"), 0u);
	KIVOAttrOp probe;
	EXPECT_FALSE(shader->HandleAttrOp(0, probe, KIVOAttrOp::OP_CHECK));  // index 0 is no uniform
	EXPECT_FALSE(shader->HandleAttrOp(9, probe, KIVOAttrOp::OP_CHECK));
	EXPECT_TRUE(shader->HandleAttrOp(1, probe, KIVOAttrOp::OP_CHECK));
	EXPECT_EQ(probe.GetFlags(), ATTR_FLAG_WRITE);
	EXPECT_EQ(mContext->RunCaptured("print(shader:getAttr(2))"), "0.75\n");
	Device().BindShader(nullptr);

	// a new context: the next bind builds a new program, looks the names up
	// again and sends every value anew
	RecreateGLContext();
	EXPECT_EQ(shader->GetState(), KIVOGfxResource::STATE_CPU_LOADED);
	Device().BindShader(shader);
	ASSERT_EQ(shader->GetState(), KIVOGfxResource::STATE_READY);
	const uint32_t rebuilt = shader->GetProgram();
	EXPECT_FLOAT_EQ(UniformFloat(rebuilt, "level"), 0.75f);
	EXPECT_EQ(UniformInt(rebuilt, "steps"), 12);
	EXPECT_FLOAT_EQ(UniformFloat(rebuilt, "tint", 0), 0.125f);
	EXPECT_FLOAT_EQ(UniformFloat(rebuilt, "model", 12), 0.5f);
	Device().BindShader(nullptr);
}

TEST_F(KIVOShaderTest, AShaderThatFailsToBuildLogsTheDriverAndDrawsNothing) {
	TestTexture texture;
	BindTexel(texture, 0xFFFFFFFF);
	Device().SetPenRGBA(0, 1, 0, 1);
	Device().BindShaderPreset(KIVOShaderMgr::DECK2D_SHADER);
	DrawQuad(-1, 1);

	const std::string vertex = "attribute vec4 position; varying vec4 shade; void main () { gl_Position = position; shade = position; }";
	const struct {
		const char* mName;
		std::string mFragment;
	} cases[] = {
		{"does not compile", "void main () { gl_FragColor = undeclared; }"},
		{"does not link", "varying vec3 shade; void main () { gl_FragColor = vec4 ( shade, 1.0 ); }"},
	};
	for (const auto& failing : cases) {
		SCOPED_TRACE(failing.mName);
		KIVOShader shader;
		shader.SetSource(vertex.c_str(), failing.mFragment.c_str());
		shader.SetVertexAttribute(0, "position");
		shader.ReserveUniforms(1);
		shader.DeclareUniform(0, "shade", KIVOShaderUniform::UNIFORM_PEN_COLOR);
		Device().SetPenRGBA(1, 0, 0, 1);
		testing::internal::CaptureStdout();
		Device().BindShader(&shader);
		DrawQuad(-1, 1);
		const std::string log = testing::internal::GetCapturedStdout();
		EXPECT_THAT(log, HasSubstr("error")) << log;
		EXPECT_EQ(shader.GetState(), KIVOGfxResource::STATE_FAILED);
		EXPECT_EQ(shader.GetUniformCount(), 0u);
		// still the green of the first draw
		EXPECT_TRUE(PixelNear(32, 16, 0, 1, 0, 1));
		EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);
		Device().BindShader(nullptr);
	}

	// a shader never loaded builds nothing; the pen colour it is handed waits
	// instead of landing in the program GL still runs
	KIVOShader unloaded;
	unloaded.ReserveUniforms(1);
	unloaded.DeclareUniform(0, "shade", KIVOShaderUniform::UNIFORM_PEN_COLOR);
	Device().BindShader(&unloaded);
	QGLCallRecorder recorder;
	Device().SetPenRGBA(1, 0, 1, 1);
	EXPECT_EQ(recorder.Count("qglUniform4fv"), 0u);
	EXPECT_TRUE(unloaded.GetUniform(0)->mIsDirty);
	Device().BindShader(nullptr);

	// a shader destroyed while bound is unbound: the pen colour set after it
	// reaches no freed shader
	{
		KIVOShader gone;
		gone.ReserveUniforms(1);
		gone.DeclareUniform(0, "shade", KIVOShaderUniform::UNIFORM_PEN_COLOR);
		Device().BindShader(&gone);
	}
	EXPECT_EQ(Device().GetShader(), nullptr);
	Device().SetPenRGBA(1, 1, 0, 1);

	// scripts misusing shaders and the manager raise nothing; the next shader draws again
	const std::string output = mContext->RunCaptured(
		"local broken = KIVOShader.new() broken:load('void main () { oops }', 'void main () { }')\n"
		// misuse changes nothing and raises nothing
		"broken:load(nil, 'x') broken.reserveUniforms('x') broken:declareUniform({}, 1, 2)\n"
		"getmetatable(broken).__index.clearUniform(broken, 5) broken:setVertexAttribute(0/0, 'p')\n"
		"broken:setAttr(0, 1) broken:getAttr(70000)\n"
		"print(select('#', KIVOShaderMgr.getShader(5)), KIVOShaderMgr.getShader(0) == KIVOShaderMgr.getShader(0))\n"
		"print(KIVOShader.UNIFORM_WORLD_VIEW_PROJ_INVERSE, KIVOShaderMgr.MESH_SHADER)\n");
	EXPECT_THAT(output, HasSubstr("0\ttrue\n13\t4\n"));
	Device().SetPenRGBA(0, 0, 1, 1);
	Device().BindShaderPreset(KIVOShaderMgr::DECK2D_SHADER);
	DrawQuad(-1, 1);
	EXPECT_TRUE(PixelNear(32, 16, 0, 0, 1, 1));
}

TEST_F(GfxDeviceWithoutContextTest, WithoutShadersNoBuiltInIsMadeOrBound) {
	KIVOShaderMgr::Affirm();
	ASSERT_FALSE(Device().IsProgrammable());
	QGLCallRecorder recorder;
	Device().BindShaderPreset(KIVOShaderMgr::LINE_SHADER);
	EXPECT_EQ(Device().GetShader(), nullptr);
	EXPECT_EQ(Device().GetResourceCount(), 0u);
	EXPECT_EQ(recorder.Calls().size(), 0u);
}
