/*
 * Checks the state side of KIVOGfxDevice: which GL calls its setters send, and in what order
 * relative to vertices still waiting in the stream. The device remembers what it last set, so a
 * repeated value sends nothing, while a change that would affect waiting vertices draws them
 * first. Other tests cover the binding of textures, shaders and frame buffers, the conversion of
 * window rectangles to GL's bottom-up ones, error logging and the script functions. Expected calls
 * are compared with those in a QGLCallRecorder, and some tests also ask GL itself, so that the
 * device's own record is not the only witness.
 */
#include "kivo-sim/gfx/GfxTestFixtures.h"

#include "kivo-sim/gfx/KIVOFrameBuffer.h"
#include "kivo-sim/gfx/KIVOVertexFormatMgr.h"
#include "qx-gfx/qgl.h"
#include "qx-util/files/QXFileTools.h"

#include <GLES2/gl2.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <limits>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// One pending triangle in the stream, drawn by the next flush.
void WritePendingTriangle(KIVOGfxDevice& device) {
	device.UseVertexPreset(KIVOVertexFormatMgr::XYZWC);
	device.SetPrimitiveType(QGL_TRIANGLES);
	device.ReservePrimitive();
	for (int i = 0; i < 3; ++i) {
		device.WriteVtx(static_cast<float>(i), 0);
		device.WriteFinalColor4b();
	}
	device.CommitPrimitive();
}

QXMetaRect<float> Rect(float x0, float y0, float x1, float y1) {
	QXMetaRect<float> rect;
	rect.Init(x0, y0, x1, y1);
	return rect;
}

} // namespace

using KIVOGfxDeviceStateTest = GfxDeviceTest;

TEST_F(KIVOGfxDeviceStateTest, SettersCallGLOnlyWhenTheValueChanges) {
	// The rows run in order on one device and build on the state left by the rows before; moving
	// one changes what its neighbours should send. An empty list means that no call may go out.
	// Switching from back to front culling sends qglEnable again, since both calls go out together
	// on a change.
	const struct {
		const char* mStep;
		std::function<void(KIVOGfxDevice&)> mAction;
		std::vector<std::string> mCalls;
	} steps[] = {
		{"blend on", [](KIVOGfxDevice& d) { d.ApplyBlendMode(KIVOBlendMode()); }, {"qglEnable", "qglBlendFunc"}},
		{"same blend", [](KIVOGfxDevice& d) { d.ApplyBlendMode(KIVOBlendMode()); }, {}},
		{"equation only", [](KIVOGfxDevice& d) {
			 KIVOBlendMode mode;
			 mode.SetEquation(QGL_FUNC_SUBTRACT);
			 d.ApplyBlendMode(mode);
		 }, {"qglBlendFunc"}},
		{"factors", [](KIVOGfxDevice& d) { d.ApplyBlendMode(QGL_SRC_ALPHA, QGL_ONE); }, {"qglBlendFunc"}},
		{"blend off", [](KIVOGfxDevice& d) { d.DisableBlending(); }, {"qglDisable"}},
		{"blend off again", [](KIVOGfxDevice& d) { d.DisableBlending(); }, {}},
		{"cull off while off", [](KIVOGfxDevice& d) { d.ApplyCullMode(0); }, {}},
		{"cull back", [](KIVOGfxDevice& d) { d.ApplyCullMode(QGL_BACK); }, {"qglEnable", "qglCullFace"}},
		{"cull back again", [](KIVOGfxDevice& d) { d.ApplyCullMode(QGL_BACK); }, {}},
		{"cull front", [](KIVOGfxDevice& d) { d.ApplyCullMode(QGL_FRONT); }, {"qglEnable", "qglCullFace"}},
		{"cull off", [](KIVOGfxDevice& d) { d.ApplyCullMode(0); }, {"qglDisable"}},
		{"depth less", [](KIVOGfxDevice& d) { d.ApplyDepthTest(QGL_LESS); }, {"qglEnable", "qglDepthFunc"}},
		{"depth less again", [](KIVOGfxDevice& d) { d.ApplyDepthTest(QGL_LESS); }, {}},
		{"depth off", [](KIVOGfxDevice& d) { d.ApplyDepthTest(0); }, {"qglDisable"}},
		{"mask on while on", [](KIVOGfxDevice& d) { d.ApplyDepthMask(true); }, {}},
		{"mask off", [](KIVOGfxDevice& d) { d.ApplyDepthMask(false); }, {"qglDepthMask"}},
		{"pen width 1", [](KIVOGfxDevice& d) { d.ApplyPenWidth(1); }, {}},
		{"pen width 3", [](KIVOGfxDevice& d) { d.ApplyPenWidth(3); }, {"qglLineWidth"}},
		{"point size", [](KIVOGfxDevice& d) { d.ApplyPointSize(10); }, {}},
		{"pen colour", [](KIVOGfxDevice& d) { d.SetPenRGBA(0.5f, 0.5f, 0.5f, 1); }, {}},
	};
	for (const auto& step : steps) {
		// A new recorder for each row keeps only that row's calls; the whole list is compared, so
		// an extra call fails as well.
		QGLCallRecorder recorder;
		step.mAction(Device());
		EXPECT_EQ(recorder.Functions(), step.mCalls) << step.mStep;
	}
	EXPECT_TRUE(glIsEnabled(GL_BLEND) == GL_FALSE);
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);
}

TEST_F(KIVOGfxDeviceStateTest, ChangesThatAffectVerticesDrawThePendingBatchFirst) {
	const struct {
		const char* mStep;
		std::function<void(KIVOGfxDevice&)> mChange;
		const char* mFirstStateCall; // null: the batch stays pending
	} changes[] = {
		{"blend", [](KIVOGfxDevice& d) { d.ApplyBlendMode(KIVOBlendMode()); }, "qglEnable"},
		{"cull", [](KIVOGfxDevice& d) { d.ApplyCullMode(QGL_BACK); }, "qglEnable"},
		{"depth", [](KIVOGfxDevice& d) { d.ApplyDepthTest(QGL_LEQUAL); }, "qglEnable"},
		{"line width", [](KIVOGfxDevice& d) { d.ApplyPenWidth(2); }, "qglLineWidth"},
		{"scissor", [](KIVOGfxDevice& d) { d.ApplyScissorRect(Rect(1, 1, 5, 5)); }, "qglScissor"},
		{"primitive type", [](KIVOGfxDevice& d) { d.SetPrimitiveType(QGL_LINES); }, nullptr},
		{"colour", [](KIVOGfxDevice& d) { d.SetPenColor32(0xFF0000FF); }, nullptr},
		{"base colour", [](KIVOGfxDevice& d) { d.SetBaseColor(0.5f, 1, 1, 1); }, nullptr},
	};
	for (const auto& change : changes) {
		// Each change must start from the defaults, or a value left by the row before could make
		// it no change at all. The reset and the triangle come before the recorder, so their calls
		// are not in the list.
		Device().RestoreDefaultState();
		WritePendingTriangle(Device());
		QGLCallRecorder recorder;
		change.mChange(Device());
		const std::vector<std::string> calls = recorder.Functions();
		// This row also has a null state call, but its batch does not stay pending: one draw call
		// cannot mix triangles and lines. The label is turned into a std::string because == on two
		// char pointers would compare addresses.
		if (std::string(change.mStep) == "primitive type") {
			EXPECT_THAT(calls, ElementsAre("qglDrawArrays")) << change.mStep;
		} else if (!change.mFirstStateCall) {
			// Colours are stored with each vertex as it is written, so the waiting triangle keeps
			// the old one and need not be drawn.
			EXPECT_THAT(calls, IsEmpty()) << change.mStep;
			EXPECT_EQ(Device().GetPrimitiveCount(), 1u) << change.mStep;
		} else {
			ASSERT_GE(calls.size(), 2u) << change.mStep;
			EXPECT_EQ(calls[0], "qglDrawArrays") << change.mStep;
			EXPECT_EQ(calls[1], change.mFirstStateCall) << change.mStep;
		}
	}
}

TEST_F(KIVOGfxDeviceStateTest, RestoringTheDefaultStateDrawsPendingVerticesFirst) {
	WritePendingTriangle(Device());
	Device().ApplyBlendMode(QGL_ONE, QGL_ZERO); // draws that one
	WritePendingTriangle(Device());
	Device().ApplyCullMode(QGL_FRONT); // and that one
	WritePendingTriangle(Device());
	ASSERT_EQ(Device().GetDrawCount(), 2u);

	QGLCallRecorder recorder;
	Device().RestoreDefaultState();
	const std::vector<QGLCall> draws = recorder.Of("qglDrawArrays");
	ASSERT_EQ(draws.size(), 1u);
	EXPECT_EQ(draws[0].mArgs[2], 3);
	// drawn before the state it was written for is taken away
	EXPECT_EQ(recorder.Functions().front(), "qglDrawArrays");
	// The count goes on from 2 to 3; restoring the defaults does not reset it.
	EXPECT_EQ(Device().GetDrawCount(), 3u);

	EXPECT_FALSE(Device().IsBlendingEnabled());
	// Without a format nothing can be drawn, so callers have to choose a vertex preset again after
	// a restore.
	EXPECT_EQ(Device().GetVertexFormat(), nullptr);
	EXPECT_EQ(Device().GetWritePosition(), 0u);
	EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
	const std::vector<QGLCall> scissors = recorder.Of("qglScissor");
	ASSERT_EQ(scissors.size(), 1u);
	EXPECT_EQ(scissors[0].mArgs, (std::vector<double> {0, 0, kWidth, kHeight}));
}

TEST_F(KIVOGfxDeviceStateTest, TexturesBindOncePerUnitAndOnlyOnUnitsTheContextHas) {
	TestTexture texture;
	texture.LoadCPUSide();
	const uint32_t units = Device().GetTextureUnitCount();
	GLint glUnits = 0;
	glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &glUnits);
	ASSERT_EQ(units, static_cast<uint32_t>(glUnits));

	{
		QGLCallRecorder recorder;
		EXPECT_TRUE(Device().BindTexture(1, &texture));
		// The unit goes out as a plain index, 1, not as GL_TEXTURE1.
		EXPECT_EQ(recorder.Of("qglActiveTexture").at(0).mArgs[0], 1);
		EXPECT_EQ(recorder.Count("qglBindTexture"), 2u); // built, then bound
	}
	{
		QGLCallRecorder recorder;
		EXPECT_TRUE(Device().BindTexture(1, &texture));
		EXPECT_THAT(recorder.Functions(), IsEmpty());
	}
	// units past the context's are refused: no GL call, no slot written
	for (uint32_t unit : {units, units + 1, 0xFFFFFFFFu}) {
		QGLCallRecorder recorder;
		// The value of units is the first index past the end. 0xFFFFFFFF is the harder case: unit
		// + 1 wraps to 0 there and would pass a bounds check written with it.
		EXPECT_FALSE(Device().BindTexture(unit, &texture)) << unit;
		EXPECT_THAT(recorder.Functions(), IsEmpty()) << unit;
		EXPECT_EQ(Device().GetBoundTexture(unit), nullptr);
	}
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);
}

TEST_F(KIVOGfxDeviceStateTest, AnEmptyTextureBindsTheDefaultTextureOrNothing) {
	TestTexture empty;
	TestTexture fallback;
	Device().BindTexture(0, &fallback); // never loaded: EMPTY itself
	EXPECT_EQ(Device().GetBoundTexture(0), nullptr);

	{
		QGLCallRecorder recorder;
		EXPECT_FALSE(Device().BindTexture(0, &empty));
		EXPECT_EQ(Device().GetBoundTexture(0), nullptr);
		EXPECT_THAT(recorder.Functions(), IsEmpty());
	}

	fallback.LoadCPUSide();
	Device().SetDefaultTexture(&fallback);
	EXPECT_TRUE(Device().BindTexture(0, &empty));
	// The slot records the fallback that is really bound, not the empty texture that was asked
	// for.
	EXPECT_EQ(Device().GetBoundTexture(0), &fallback);
	GLint bound = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	EXPECT_EQ(static_cast<uint32_t>(bound), fallback.mName);
	// The device was given a pointer to a local object, so it is cleared before fallback is
	// destroyed.
	Device().SetDefaultTexture(nullptr);
}

TEST_F(KIVOGfxDeviceStateTest, BindingOneTextureClearsTheUnitsAboveIt) {
	TestTexture a;
	TestTexture b;
	a.LoadCPUSide();
	b.LoadCPUSide();
	Device().UnbindTexturesFrom(2);
	Device().BindTexture(0, &a);
	Device().BindTexture(1, &b);

	// The overload without a unit binds to unit 0 and frees the higher ones, so b leaves unit 1
	// and one active unit remains.
	EXPECT_TRUE(Device().BindTexture(&a));
	EXPECT_EQ(Device().GetActiveTextureUnits(), 1u);
	EXPECT_EQ(Device().GetBoundTexture(0), &a);
	EXPECT_EQ(Device().GetBoundTexture(1), nullptr);

	EXPECT_TRUE(Device().BindTexture(nullptr));
	EXPECT_EQ(Device().GetActiveTextureUnits(), 0u);
	EXPECT_TRUE(Device().ApplyGfxState(&b));
	EXPECT_EQ(Device().GetBoundTexture(0), &b);
	// Null is a failure here, while BindTexture(nullptr) above counts as a successful unbind.
	EXPECT_FALSE(Device().ApplyGfxState(nullptr));
}

TEST_F(KIVOGfxDeviceStateTest, ShadersBindWhenTheyChangeAndGetTheFinalColour) {
	TestShader shader;
	shader.LoadCPUSide();
	Device().SetBaseColor(0.5f, 1, 1, 1);
	Device().BindShader(&shader);
	Device().BindShader(&shader);
	EXPECT_EQ(shader.mActivations, 1);
	EXPECT_EQ(Device().GetShader(), &shader);

	Device().SetPenRGBA(1, 0.5f, 1, 0.25f);
	EXPECT_FLOAT_EQ(shader.mPenColor.r, 0.5f);
	EXPECT_FLOAT_EQ(shader.mPenColor.g, 0.5f);
	EXPECT_FLOAT_EQ(shader.mPenColor.a, 0.25f);
	// base times pen, 8 bits a channel, red lowest
	EXPECT_EQ(Device().GetFinalColor32(), 0x3FFF7F7Fu);
	EXPECT_FLOAT_EQ(Device().GetPenColor().r, 1);

	QGLCallRecorder recorder;
	Device().BindShader(nullptr);
	EXPECT_EQ(Device().GetShader(), nullptr);
	EXPECT_THAT(recorder.Functions(), IsEmpty());
}

TEST_F(GfxDeviceWithoutContextTest, NothingBindsBeforeTheContextIsSetUp) {
	TestShader shader;
	TestTexture texture;
	texture.LoadCPUSide();
	QGLCallRecorder recorder;
	Device().BindShader(&shader);
	EXPECT_EQ(Device().GetShader(), nullptr);
	EXPECT_FALSE(Device().BindTexture(0, &texture));
	EXPECT_EQ(Device().GetTextureUnitCount(), 0u);
	EXPECT_EQ(Device().LogGLErrors(), 0u);
	EXPECT_THAT(recorder.Functions(), IsEmpty());
}

TEST_F(KIVOGfxDeviceStateTest, WindowRectanglesBecomeDeviceRectanglesFlippedOnY) {
	QGLCallRecorder recorder;
	Device().ApplyViewport(Rect(10, 5, 30, 15.6f));
	// GL counts y from the bottom of the view, which is 32 high here. The bottom edge 15.6 ends up
	// at y = 16 and the height of 10.6 as 11, so values are rounded, not cut off.
	EXPECT_EQ(recorder.Of("qglViewport").at(0).mArgs, (std::vector<double> {10, 16, 20, 11}));

	Device().ApplyScissorRect(Rect(30, 15, 10, 5)); // given swapped
	// The corners are sorted first: x from 10 to 30, y from 5 to 15, so GL's y is 32 - 15 = 17.
	EXPECT_EQ(recorder.Of("qglScissor").at(0).mArgs, (std::vector<double> {10, 17, 20, 10}));
	EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));

	recorder.Clear();
	Device().ApplyScissorRect(Rect(10, 5, 30, 15));
	EXPECT_THAT(recorder.Functions(), IsEmpty());

	// With the whole view already set, DisableScissor has no rectangle to send and only switches
	// the test off.
	Device().ApplyScissorRect(Rect(0, 0, kWidth, kHeight));
	recorder.Clear();
	Device().DisableScissor();
	EXPECT_THAT(recorder.Functions(), ElementsAre("qglDisable"));
}

TEST_F(KIVOGfxDeviceStateTest, HugeAndNonFiniteWindowRectanglesSaturate) {
	const float huge = 1e30f;
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const double top = std::numeric_limits<int>::max();
	const double bottom = std::numeric_limits<int>::min();
	QGLCallRecorder recorder;
	// Converting a float outside int's range is undefined in C++, so values have to be clamped
	// before the cast; a NaN edge becomes 0 in the scissor case below.
	Device().ApplyViewport(Rect(-huge, -huge, huge, huge));
	EXPECT_EQ(recorder.Of("qglViewport").at(0).mArgs, (std::vector<double> {bottom, bottom, top, top}));
	Device().ApplyScissorRect(Rect(nan, 0, 10, 10));
	EXPECT_EQ(recorder.Of("qglScissor").at(0).mArgs.at(0), 0);
}

TEST_F(KIVOGfxDeviceStateTest, FrameBuffersBindTheirGLNameAndSetTheViewSize) {
	KIVOFrameBuffer* screen = Device().GetDefaultBuffer();
	EXPECT_EQ(Device().GetCurrentFrameBuffer(), screen);
	EXPECT_EQ(Device().GetViewWidth(), static_cast<uint32_t>(kWidth));

	KIVOFrameBuffer offscreen;
	offscreen.SetBufferSize(8, 4);
	offscreen.AssignGLFramebuffer(qglCreateFramebuffer());
	QGLCallRecorder recorder;
	Device().BindFrameBuffer(&offscreen);
	EXPECT_EQ(recorder.Of("qglBindFramebuffer").at(0).mArgs[1], offscreen.GetGLFramebuffer());
	EXPECT_EQ(Device().GetViewWidth(), 8u);
	EXPECT_EQ(Device().GetViewHeight(), 4u);

	Device().BindFrameBuffer(nullptr);
	EXPECT_EQ(Device().GetCurrentFrameBuffer(), screen);
	// Null stands for the screen buffer, whose GL name is 0.
	EXPECT_EQ(recorder.Of("qglBindFramebuffer").at(1).mArgs[1], 0);
	qglDeleteFramebuffer(offscreen.GetGLFramebuffer());
}

TEST_F(KIVOGfxDeviceStateTest, GLErrorsAreLoggedByNameOnRequest) {
	// GL raises GL_INVALID_VALUE for a line width of zero or less, which plants exactly one error.
	glLineWidth(-1);
	std::string output;
	output = CapturedOutput([&] { EXPECT_EQ(Device().LogGLErrors(), 1u); });
	EXPECT_THAT(output, HasSubstr("OPENGL ERROR: QGL_ERROR_INVALID_VALUE"));
	// Reporting also takes the error out of GL; ClearGLErrors below does the same without
	// printing.
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);

	glLineWidth(-1);
	output = CapturedOutput([&] { Device().ClearGLErrors(); });
	EXPECT_EQ(output, "");
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);
}

TEST(KIVOBlendMode, PresetsSetFactorsAndAnUnknownOneKeepsThem) {
	KIVOBlendMode mode;
	mode.SetPreset(KIVOBlendMode::BLEND_MULTIPLY);
	EXPECT_EQ(mode.mSourceFactor, QGL_DST_COLOR);
	EXPECT_EQ(mode.mDestFactor, QGL_ZERO);
	mode.SetEquation(QGL_FUNC_SUBTRACT);
	mode.SetPreset(3);
	EXPECT_EQ(mode.mSourceFactor, QGL_DST_COLOR);
	EXPECT_EQ(mode.mDestFactor, QGL_ZERO);
	// The unknown preset keeps both factors but still puts the equation back to add.
	EXPECT_EQ(mode.mEquation, QGL_FUNC_ADD);
	mode.SetPreset(KIVOBlendMode::BLEND_ADD);
	EXPECT_EQ(mode.mSourceFactor, QGL_SRC_ALPHA);
	EXPECT_EQ(mode.mDestFactor, QGL_ONE);
}

TEST_F(KIVOGfxDeviceStateTest, ScriptsReachTheDeviceThroughItsClassFunctions) {
	GLint units = 0;
	glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
	// Lua's print separates values by tabs and ends the line. EVENT_RESIZE prints as 0, so
	// getListener(0) finds the function set under it and getListener(1) gives nil. The last print
	// receives no value and adds the empty line at the end of the output.
	const std::string output = mContext->RunCaptured(
		"print(KIVOGfxDevice.getMaxTextureUnits(), KIVOGfxDevice.isProgrammable())\n"
		"print(KIVOGfxDevice.getViewSize())\n"
		"print(KIVOGfxDevice.getFrameBuffer():getClassName(), KIVOGfxDevice.EVENT_RESIZE)\n"
		"KIVOGfxDevice.setPenColor(0.5)\n"
		"KIVOGfxDevice.setPenWidth(4)\n"
		"KIVOGfxDevice.setPointSize(10)\n"
		"KIVOGfxDevice.setListener(KIVOGfxDevice.EVENT_RESIZE, function() end)\n"
		"print(type(KIVOGfxDevice:getListener(0)), KIVOGfxDevice.getListener(1))\n"
		"print(KIVOGfxDevice.setDefaultTexture('no such file.png'))\n");
	// a file that does not load is reported and stores no texture
	EXPECT_EQ(output, std::to_string(units) + "\ttrue\n" + std::to_string(kWidth) + "\t" + std::to_string(kHeight) +
		"\nKIVOFrameBuffer\t0\nfunction\tnil\nFile not found: " + QXFileTools::GetAbsoluteFilePath("no such file.png") + "\n\n");
	EXPECT_FLOAT_EQ(Device().GetPenColor().r, 0.5f);
	// The script gave red only, so green keeps its value of 1.
	EXPECT_FLOAT_EQ(Device().GetPenColor().g, 1);
	GLfloat width = 0;
	glGetFloatv(GL_LINE_WIDTH, &width);
	EXPECT_EQ(width, 4);
	EXPECT_EQ(Device().GetDefaultTexture(), nullptr);
}
