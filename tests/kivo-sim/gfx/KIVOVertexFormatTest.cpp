/*
 * Checks how vertex formats turn a list of attributes into byte offsets, roles and GL attribute
 * pointers, for the built-in presets and for formats declared from C++ or Lua. The binding tests
 * record the qgl calls the device makes and compare their arguments, which the recorder holds as
 * doubles. Other tests read the packed layout back, compute bounds from raw vertex bytes, or draw
 * a quad and read its pixels. A bound format stays current on the device until another replaces it
 * or it is released, so the order of binds decides what is recorded.
 */
#include "kivo-sim/gfx/GfxTestFixtures.h"

#include "kivo-sim/gfx/KIVOVertexFormat.h"
#include "kivo-sim/gfx/KIVOVertexFormatMgr.h"
#include "qx-gfx/qgl.h"

#include <GLES2/gl2.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The field order matters, as the tables below fill it by position. mOffset counts bytes from the
// start of a vertex.
struct ExpectedAttribute {
	uint32_t mIndex;
	uint32_t mSize;
	uint32_t mType;
	bool mNormalized;
	uint32_t mOffset;
};

const uint32_t kNone = KIVOVertexFormat::NO_ATTRIBUTE;

} // namespace

using KIVOVertexFormatTest = GfxDeviceTest;

TEST_F(KIVOVertexFormatTest, PresetsBindTheirAttributeLayoutOverTheStream) {
	// Offsets are running sums of the attribute sizes. For XYZWUVC four floats end at 16, two more
	// at 24 and four colour bytes at 28, the vertex size.
	const struct {
		uint32_t mPreset;
		uint32_t mVertexSize;
		std::vector<ExpectedAttribute> mAttributes;
		uint32_t mRoles[4]; // color, normal, tex coord, coord
	} presets[] = {
		{KIVOVertexFormatMgr::XYZC, 16, {{0, 3, QGL_FLOAT, false, 0}, {1, 4, QGL_UNSIGNED_BYTE, true, 12}}, {1, kNone, kNone, 0}},
		{KIVOVertexFormatMgr::XYZWC, 20, {{0, 4, QGL_FLOAT, false, 0}, {1, 4, QGL_UNSIGNED_BYTE, true, 16}}, {1, kNone, kNone, 0}},
		{KIVOVertexFormatMgr::XYZWUVC, 28,
			{{0, 4, QGL_FLOAT, false, 0}, {1, 2, QGL_FLOAT, false, 16}, {2, 4, QGL_UNSIGNED_BYTE, true, 24}}, {2, kNone, 1, 0}},
	};
	// The address is turned into a double to match the recorded arguments; a double holds integers
	// up to 2^53 exactly, so adding an attribute's offset loses nothing for usual user-space
	// addresses.
	const double stream = static_cast<double>(reinterpret_cast<uintptr_t>(Device().GetStreamBuffer()));
	for (const auto& preset : presets) {
		const KIVOVertexFormat& format = KIVOVertexFormatMgr::Get()->GetFormat(preset.mPreset);
		EXPECT_EQ(format.GetVertexSize(), preset.mVertexSize) << preset.mPreset;
		for (uint32_t role = 0; role < 4; ++role) EXPECT_EQ(format.GetRoleAttribute(role), preset.mRoles[role]) << preset.mPreset;

		QGLCallRecorder recorder;
		Device().UseVertexPreset(preset.mPreset);
		const std::vector<QGLCall> pointers = recorder.Of("qglVertexAttribPointer");
		const std::vector<QGLCall> enables = recorder.Of("qglEnableVertexAttribArray");
		ASSERT_EQ(pointers.size(), preset.mAttributes.size()) << preset.mPreset;
		// XYZC and XYZWC both use attributes 0 and 1, yet the switch between them must enable both
		// again: a change of format sets up its full list, not just the difference.
		ASSERT_EQ(enables.size(), preset.mAttributes.size()) << preset.mPreset;
		for (size_t i = 0; i < pointers.size(); ++i) {
			const ExpectedAttribute& a = preset.mAttributes[i];
			EXPECT_EQ(pointers[i].mArgs, (std::vector<double> {static_cast<double>(a.mIndex), static_cast<double>(a.mSize),
				static_cast<double>(a.mType), a.mNormalized ? 1.0 : 0.0, static_cast<double>(preset.mVertexSize), stream + a.mOffset}))
				<< preset.mPreset << " attribute " << i;
			EXPECT_EQ(enables[i].mArgs[0], a.mIndex);
		}
		// the same pair again binds nothing
		recorder.Clear();
		Device().UseVertexPreset(preset.mPreset);
		EXPECT_THAT(recorder.Functions(), IsEmpty());
	}

	// XYZWUVC was bound last, so its three attributes are the ones to disable.
	QGLCallRecorder recorder;
	Device().ReleaseVertexFormat();
	EXPECT_THAT(recorder.Functions(), ElementsAre("qglDisableVertexAttribArray", "qglDisableVertexAttribArray", "qglDisableVertexAttribArray"));
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);
}

// With a null data pointer the recorded pointers are the bare offsets 0, 16 and 24, which GL reads
// as positions inside the bound array buffer. The stream address must not be added here.
TEST_F(KIVOVertexFormatTest, AFormatWithoutDataBindsOffsetsIntoTheArrayBuffer) {
	const KIVOVertexFormat& format = KIVOVertexFormatMgr::Get()->GetFormat(KIVOVertexFormatMgr::XYZWUVC);
	QGLCallRecorder recorder;
	Device().UseVertexFormat(format, nullptr);
	const std::vector<QGLCall> pointers = recorder.Of("qglVertexAttribPointer");
	ASSERT_EQ(pointers.size(), 3u);
	EXPECT_EQ(pointers[0].mArgs[5], 0);
	EXPECT_EQ(pointers[1].mArgs[5], 16);
	EXPECT_EQ(pointers[2].mArgs[5], 24);
}

TEST_F(GfxDeviceWithoutContextTest, FormatsBindNothingWithoutShaders) {
	QGLCallRecorder recorder;
	Device().UseVertexPreset(KIVOVertexFormatMgr::XYZWC);
	Device().ReleaseVertexFormat();
	EXPECT_THAT(recorder.Functions(), IsEmpty());
}

// Scripts count attributes from 1 and the format from 0, so declareColor(1, ...) becomes index 0.
// The two refused calls at the end add no attribute and do not stop the script, which still
// returns 0.
TEST_F(KIVOVertexFormatTest, ScriptDeclarationsPackAttributesInOrder) {
	ASSERT_EQ(mContext->Run(
		"format = KIVOVertexFormat.new()\n"
		"format:declareColor(1, KIVOVertexFormat.GL_UNSIGNED_BYTE)\n"
		"format:declareCoord(2, KIVOVertexFormat.GL_FLOAT, 3)\n"
		"format:declareAttribute(3, 12345, 4, true)\n"        // unknown type: no bytes
		"format:declareUV(4, KIVOVertexFormat.GL_SHORT, 2)\n"
		"format:declareNormal(5, KIVOVertexFormat.GL_BYTE)\n"
		"format:declareCoord(6, KIVOVertexFormat.GL_FLOAT, 2)\n"  // replaces the coordinate role
		"format:declareAttribute()\n"                          // refused: its numbers are missing
		"format:declareColor('not', 'numbers')\n"),            // refused by its signature
		0);
	KIVOVertexFormat* format = GlobalObject<KIVOVertexFormat>("format");
	ASSERT_NE(format, nullptr);
	// Attributes are packed without alignment padding: 4 colour bytes, then 12 for three floats
	// give 16, the unknown type adds 0, two shorts reach 20, and three bytes reach 23, where the
	// last floats start.
	const ExpectedAttribute expected[] = {
		{0, 4, QGL_UNSIGNED_BYTE, true, 0},
		{1, 3, QGL_FLOAT, false, 4},
		{2, 4, 12345, true, 16},
		{3, 2, QGL_SHORT, false, 16},
		{4, 3, QGL_BYTE, false, 20},
		{5, 2, QGL_FLOAT, false, 23},
	};
	ASSERT_EQ(format->GetAttributeCount(), 6u);
	for (uint32_t i = 0; i < 6; ++i) {
		const KIVOVertexAttribute& a = format->GetAttribute(i);
		EXPECT_EQ(a.mIndex, expected[i].mIndex) << i;
		EXPECT_EQ(a.mSize, expected[i].mSize) << i;
		EXPECT_EQ(a.mType, expected[i].mType) << i;
		EXPECT_EQ(a.mNormalized, expected[i].mNormalized) << i;
		EXPECT_EQ(a.mOffset, expected[i].mOffset) << i;
	}
	// 23 plus two floats of 4 bytes.
	EXPECT_EQ(format->GetVertexSize(), 31u);
	EXPECT_EQ(format->GetRoleAttribute(KIVOVertexFormat::ROLE_COLOR), 0u);
	EXPECT_EQ(format->GetRoleAttribute(KIVOVertexFormat::ROLE_COORD), 5u);
	EXPECT_EQ(format->GetRoleAttribute(KIVOVertexFormat::ROLE_TEX_COORD), 3u);
	EXPECT_EQ(format->GetRoleAttribute(KIVOVertexFormat::ROLE_NORMAL), 4u);
	// A role number outside the known roles gives NO_ATTRIBUTE rather than reading past the role
	// table.
	EXPECT_EQ(format->GetRoleAttribute(7), kNone);

	// both coordinates stay in the list and both are bound; the unknown type is refused at GL
	QGLCallRecorder recorder;
	// Whatever is printed while the unknown type is bound is kept out of the test output. That
	// attribute has no recorded pointer call but its array is still enabled, hence five against
	// six.
	testing::internal::CaptureStdout();
	Device().UseVertexFormat(*format);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(recorder.Count("qglVertexAttribPointer"), 5u);
	EXPECT_EQ(recorder.Count("qglEnableVertexAttribArray"), 6u);
	Device().ReleaseVertexFormat();
}

TEST_F(KIVOVertexFormatTest, BoundsCoverTheFloatCoordinates) {
	KIVOVertexFormat& xyzwc = KIVOVertexFormatMgr::Get()->GetFormat(KIVOVertexFormatMgr::XYZWC);
	// Laid out like XYZWC: four floats and a packed colour, 20 bytes.
	struct Vertex {
		float x, y, z, w;
		uint32_t color;
	};
	const Vertex vertices[] = {{1, 2, 3, 1, 0}, {-4, 5, 0.5f, 1, 0}, {2, -1, 9, 1, 0}};

	QXBox box;
	ASSERT_TRUE(xyzwc.ComputeBounds(vertices, sizeof(vertices), box));
	EXPECT_FLOAT_EQ(box.min.x, -4);
	EXPECT_FLOAT_EQ(box.max.x, 2);
	EXPECT_FLOAT_EQ(box.min.y, -1);
	EXPECT_FLOAT_EQ(box.max.y, 5);
	EXPECT_FLOAT_EQ(box.min.z, 0.5f);
	EXPECT_FLOAT_EQ(box.max.z, 9);

	// The size argument is in bytes, so this covers the first vertex alone. Minimum and maximum
	// would coincide, and the expected box is that point moved outward by 1e-7.
	ASSERT_TRUE(xyzwc.ComputeBounds(vertices, sizeof(Vertex), box));
	EXPECT_FLOAT_EQ(box.min.x, 1 - 1e-7f);
	EXPECT_FLOAT_EQ(box.max.x, 1 + 1e-7f);
	EXPECT_FLOAT_EQ(box.max.z, 3 + 1e-7f);

	// A known value shows that a failed call leaves the box as it was: 19 bytes hold no whole
	// vertex.
	box.Init(QXMetaVec3D<float>(7, 7, 7));
	EXPECT_FALSE(xyzwc.ComputeBounds(vertices, sizeof(Vertex) - 1, box));
	EXPECT_FLOAT_EQ(box.min.x, 7);

	// Each case spoils one property of a usable declaration, which is float, at least two
	// components, with the coordinate role.
	const struct {
		const char* mWhy;
		uint32_t mType;
		uint32_t mSize;
		uint32_t mRole;
	} unusable[] = {
		{"no coordinate role", QGL_FLOAT, 3, kNone},
		{"shorts", QGL_SHORT, 3, KIVOVertexFormat::ROLE_COORD},
		{"one component", QGL_FLOAT, 1, KIVOVertexFormat::ROLE_COORD},
	};
	for (const auto& c : unusable) {
		KIVOVertexFormat format;
		format.DeclareAttribute(0, c.mType, c.mSize, c.mRole, false);
		// The vertices come to 16, 10 and 8 bytes, so the 60 bytes passed hold several of them and
		// the refusal cannot come from too little data.
		format.DeclareAttribute(1, QGL_UNSIGNED_BYTE, 4, KIVOVertexFormat::ROLE_COLOR, true);
		EXPECT_FALSE(format.ComputeBounds(vertices, sizeof(vertices), box)) << c.mWhy;
	}

	// a size that wraps the vertex size below the coordinate's end reads nothing
	KIVOVertexFormat wrapped;
	wrapped.DeclareAttribute(0, QGL_FLOAT, 3, KIVOVertexFormat::ROLE_COORD, false);
	// 0x3FFFFFFF floats take 0xFFFFFFFC bytes; added to the first 12 this wraps in 32 bits to 8,
	// less than the 12 the coordinate needs.
	wrapped.DeclareAttribute(1, QGL_FLOAT, 0x3FFFFFFF, kNone, false);
	ASSERT_LT(wrapped.GetVertexSize(), 12u);
	EXPECT_FALSE(wrapped.ComputeBounds(vertices, sizeof(vertices), box));
}

TEST_F(KIVOVertexFormatTest, ScriptsGetThePresetsByNumber) {
	// select('#') counts returned values, and a nil would count as one, so the zeros show that an
	// unknown or missing number returns nothing at all. Preset 2 is XYZWUVC, and a == b holds as
	// both calls hand out the same object.
	const std::string output = mContext->RunCaptured(
		"local a = KIVOVertexFormatMgr.getFormat(KIVOVertexFormatMgr.XYZWUVC)\n"
		"local b = KIVOVertexFormatMgr.getFormat(2)\n"
		"print(a == b, a:getClassName(), KIVOVertexFormatMgr.XYZC, KIVOVertexFormatMgr.XYZWC)\n"
		"print(select('#', KIVOVertexFormatMgr.getFormat(3)), select('#', KIVOVertexFormatMgr.getFormat()),\n"
		"  select('#', KIVOVertexFormatMgr.getFormat('2')), select('#', KIVOVertexFormatMgr.getFormat(-1)))\n"
		"a = nil b = nil collectgarbage()\n"
		"print(KIVOVertexFormatMgr.getFormat(0):getClassName(), KIVOVertexFormat.GL_FLOAT, KIVOVertexFormat.GL_UNSIGNED_SHORT)\n");
	// a negative number reads as 0, as every unsigned script argument does;
	// a numeric string reads as its number, as Lua's own functions read it
	EXPECT_EQ(output, "true\tKIVOVertexFormat\t0\t1\n0\t0\t1\t1\nKIVOVertexFormat\t172\t177\n");
	// the manager keeps its presets alive
	CollectGarbage();
	EXPECT_EQ(KIVOVertexFormatMgr::Get()->GetFormat(2).GetVertexSize(), 28u);
}

// Expected colour: the pen 0xFF80C0FF has red FF in its lowest byte, then green C0, blue 80 and
// alpha FF. The shader multiplies it by (uv.x, 1, uv.y, 1) = (1, 1, 0, 1), leaving 0xFF00C0FF.
// Swapped uv or colour offsets would change the result.
TEST_F(KIVOVertexFormatTest, TheStreamDrawsRealPixelsThroughThePresetLayout) {
	// a minimal program reading the stream's attributes at the preset locations
	const char* vertexSource =
		"attribute vec4 position; attribute vec2 uv; attribute vec4 color;\n"
		"varying vec4 vColor;\n"
		"void main() { gl_Position = position; vColor = color * vec4(uv.x, 1.0, uv.y, 1.0); }\n";
	const char* fragmentSource = "precision mediump float; varying vec4 vColor; void main() { gl_FragColor = vColor; }\n";
	const uint32_t program = qglCreateProgram();
	for (const auto& shader : {std::make_pair(QGL_VERTEX_SHADER, vertexSource), std::make_pair(QGL_FRAGMENT_SHADER, fragmentSource)}) {
		const uint32_t id = qglCreateShader(shader.first);
		qglShaderSource(id, 1, &shader.second, nullptr);
		qglCompileShader(id);
		qglAttachShader(program, id);
		// An attached shader is just marked here and goes when the program is deleted.
		qglDeleteShader(id);
	}
	// Locations take effect at link time, so they must be set before qglLinkProgram.
	qglBindAttribLocation(program, 0, "position");
	qglBindAttribLocation(program, 1, "uv");
	qglBindAttribLocation(program, 2, "color");
	qglLinkProgram(program);
	int linked = 0;
	qglGetProgramiv(program, QGL_LINK_STATUS, &linked);
	ASSERT_EQ(linked, 1);
	qglUseProgram(program);

	qglClearColor(0, 0, 0, 1);
	qglClear(QGL_CLEAR_COLOR_BUFFER_BIT);
	QXMetaRect<float> whole;
	whole.Init(0, 0, kWidth, kHeight);
	Device().ApplyViewport(whole);
	Device().UseVertexPreset(KIVOVertexFormatMgr::XYZWUVC);
	Device().SetPrimitiveType(QGL_TRIANGLES);
	Device().SetPenColor32(0xFF80C0FF);
	// the left half of the view, uv (1, 0) everywhere so blue is dropped
	QXMetaVec2D<float> corners[4] = {{-1, 1}, {0, 1}, {0, -1}, {-1, -1}};
	QXMetaVec2D<float> uvs[4] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};
	Device().EmitQuad(corners, uvs);
	// Submits the emitted quad, so that the pixels read below include it.
	Device().FlushBatch();

	EXPECT_EQ(ReadPixel(5, 5), 0xFF00C0FFu);  // inside: red, green, no blue
	EXPECT_EQ(ReadPixel(kWidth - 5, 5), 0xFF000000u); // the right half stays clear
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);
	Device().ReleaseVertexFormat();
	// A program still in use would merely be marked for deletion, so it is unbound first.
	qglUseProgram(0);
	qglDeleteProgram(program);
}
