#include "kivo-sim/gfx/GfxTestFixtures.h"

#include "kivo-sim/gfx/KIVOIndexBuffer.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "kivo-sim/gfx/KIVOVertexBuffer.h"
#include "kivo-sim/gfx/KIVOVertexFormat.h"
#include "kivo-sim/gfx/KIVOVertexFormatMgr.h"
#include "qx-gfx/qgl.h"

#include <GLES2/gl2.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

class KIVOBufferTest : public GfxDeviceTest {
protected:
	void SetUp() override {
		GfxDeviceTest::SetUp();
		KIVOVertexBuffer::RegisterLuaType();
		KIVOIndexBuffer::RegisterLuaType();
	}
};

// The GL buffer names that took data, in upload order.
std::vector<double> UploadTargets(const QGLCallRecorder& recorder) {
	std::vector<double> names;
	double bound = 0;
	for (const QGLCall& call : recorder.Calls()) {
		if (call.mFunction == "qglBindBuffer") bound = call.mArgs[1];
		if (call.mFunction == "qglBufferSubData") names.push_back(bound);
	}
	return names;
}

} // namespace

TEST_F(KIVOBufferTest, ScriptsWriteVerticesAndBlessCountsWholeOnes) {
	// XYZWC: four floats and a packed colour, 20 bytes
	const std::string output = mContext->RunCaptured(
		"local xyzwc = KIVOVertexFormatMgr.getFormat(KIVOVertexFormatMgr.XYZWC)\n"
		"vb = KIVOVertexBuffer.new()\n"
		"vb:reserveVerts(10)\n"                                   // no format: nothing
		"print(vb:write('abc'))\n"
		"vb:setFormat(xyzwc)\n"
		"vb:reserveVerts(10)\n"
		"print(vb:write(string.rep('x', 250)))\n"                 // room for exactly 200 bytes
		"vb:reset()\n"
		"for i = 1, 5 do vb:writeFloat(i, -i, 2, 1) vb:writeColor32(1, 0.5, 0, 1) end\n"
		"vb:bless()\n"
		"vb:seek(16) print(vb:readU32())\n");
	EXPECT_EQ(output, "0\n200\n" + std::to_string(0xFF007FFFu) + "\t4\n");
	KIVOVertexBuffer* buffer = GlobalObject<KIVOVertexBuffer>("vb");
	ASSERT_NE(buffer, nullptr);
	EXPECT_EQ(buffer->GetVertexCount(), 5u);
	EXPECT_FLOAT_EQ(buffer->GetBounds().min.x, 1);
	EXPECT_FLOAT_EQ(buffer->GetBounds().max.x, 5);
	EXPECT_FLOAT_EQ(buffer->GetBounds().min.y, -5);

	// 30 bytes hold one whole vertex
	ASSERT_EQ(mContext->Run("vb:reset() vb:write(string.rep('\\0', 30)) vb:bless()"), 0);
	EXPECT_EQ(buffer->GetVertexCount(), 1u);

	ASSERT_EQ(mContext->Run("vb:setFormat(nil)"), 0);
	EXPECT_EQ(buffer->ResolveFormat(), nullptr);
	EXPECT_EQ(buffer->GetVertexCount(), 0u);

	// a format grown after the bless never counts vertices past the bytes
	ASSERT_EQ(mContext->Run(
		"grown = KIVOVertexFormat.new() grown:declareCoord(1, KIVOVertexFormat.GL_FLOAT, 2)\n"  // 8 bytes
		"vb:reserve(16) vb:setFormat(grown) vb:writeFloat(0, 0, 1, 1) vb:bless()\n"),
		0);
	EXPECT_EQ(buffer->GetVertexCount(), 2u);
	ASSERT_EQ(mContext->Run("grown:declareColor(2, KIVOVertexFormat.GL_UNSIGNED_BYTE)"), 0);  // 12 bytes
	EXPECT_EQ(buffer->GetVertexCount(), 1u);
	// new bytes forget the vertices of the old ones
	ASSERT_EQ(mContext->Run("vb:reserve(4)"), 0);
	EXPECT_EQ(buffer->GetVertexCount(), 0u);

	// misuse: wrong kinds of arguments change nothing and raise nothing
	EXPECT_EQ(mContext->Run(
		"vb.bless(42) vb.reserve('x') vb:setFormat(vb) vb:writeColor32('red')\n"
		"getmetatable(vb).__index.release(vb) vb:release() vb:bless()\n"),
		0);
	EXPECT_EQ(buffer->ResolveFormat(), nullptr);
}

TEST_F(KIVOBufferTest, AValueThatDoesNotFitWholeIsNotWritten) {
	ASSERT_EQ(mContext->Run("vb = KIVOVertexBuffer.new()"), 0);
	// each call on a fresh room of that many bytes: what it returns, then the cursor
	const struct {
		int room;
		const char* call;
		const char* result;
	} cases[] = {
		{4, "vb:writeDouble(1.5)", "0\t0"},
		{12, "vb:writeDouble(1.5, 2.5)", "8\t8"},
		{4, "vb:writeFormat('d', 1.5)", "0\t0"},
		{10, "vb:writeFormat('f,d', 1, 2)", "4\t4"},
		{6, "vb:writeFloat(1, 2)", "4\t4"},
		{3, "vb:write16(1, 2)", "2\t2"},
		{3, "vb:writeU32(7)", "0\t0"},
		{6, "vb:writeColor32(1, 0, 0, 1) or vb:writeColor32(0, 1, 0, 1)", "nil\t4"},
		// raw bytes are not values: as many as there is room for
		{4, "vb:write('abcdef')", "4\t4"},
	};
	for (const auto& c : cases) {
		const std::string script = "vb:reserve(" + std::to_string(c.room) + ") print(" + c.call + ", vb:getCursor())";
		EXPECT_EQ(mContext->RunCaptured(script), std::string(c.result) + "\n") << c.call;
	}
	// the bytes before the refused value stay as written
	EXPECT_EQ(mContext->RunCaptured("vb:reserve(5) vb:writeU16(513) vb:writeFloat(1) vb:seek(0) print(vb:readU16(2))"),
		"513\tnil\t2\n");
}

TEST_F(KIVOBufferTest, ARingOfBuffersTakesUploadsInTurnAndIsRebuiltAfterContextLoss) {
	KIVOVertexBuffer buffer;
	KIVOVertexFormat& xyzc = KIVOVertexFormatMgr::Get()->GetFormat(KIVOVertexFormatMgr::XYZC);
	buffer.SetFormat(&xyzc);
	buffer.ReserveVBOs(2);
	buffer.ReserveBytes(48);
	const float vertex[4] = {0.5f, 0.5f, 0, 0};
	for (int i = 0; i < 3; ++i) buffer.GetQXStream()->WriteBytes(vertex, sizeof(vertex));

	QGLCallRecorder recorder;
	for (int cycle = 0; cycle < 3; ++cycle) {
		buffer.Bless();
		ASSERT_TRUE(buffer.Activate());
		buffer.Deactivate();
	}
	ASSERT_EQ(recorder.Count("qglCreateBuffer"), 2u);
	const uint32_t first = buffer.GetRingName(0);
	const uint32_t second = buffer.GetRingName(1);
	EXPECT_NE(first, second);
	EXPECT_THAT(UploadTargets(recorder), ElementsAre(first, second, first));
	// each buffer was sized at build time to the 48 bytes written
	for (const QGLCall& call : recorder.Of("qglBufferData")) EXPECT_EQ(call.mArgs[1], 48);
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);

	// a new context: the old names are forgotten, not deleted; the next bind
	// builds the ring again, and uploads only after a new bless
	recorder.Clear();
	RecreateGLContext();
	EXPECT_EQ(buffer.GetState(), KIVOGfxResource::STATE_CPU_LOADED);
	ASSERT_TRUE(buffer.Activate());
	buffer.Deactivate();
	EXPECT_EQ(recorder.Count("qglDeleteBuffer"), 0u);
	EXPECT_EQ(recorder.Count("qglCreateBuffer"), 2u);
	EXPECT_EQ(recorder.Count("qglBufferSubData"), 0u);
	EXPECT_TRUE(glIsBuffer(buffer.GetRingName(0)));

	// giving up the ring deletes its buffers
	recorder.Clear();
	buffer.ReserveVBOs(0);
	EXPECT_EQ(recorder.Count("qglDeleteBuffer"), 2u);
	EXPECT_FALSE(buffer.UsesBuffers());

	// a format destroyed while in use is let go first: the next release
	// reaches no freed format
	{
		KIVOVertexFormat gone;
		Device().UseVertexFormat(gone);
	}
	Device().ReleaseVertexFormat();
}

// A ring buffer is made at its build with the bytes written by then; a
// longer upload later makes it anew at that length, so GL takes every byte
// the draw will read.
TEST_F(KIVOBufferTest, ARingBufferGrowsToTheBytesUploadedIntoIt) {
	KIVOVertexBuffer buffer;
	buffer.SetFormat(&KIVOVertexFormatMgr::Get()->GetFormat(KIVOVertexFormatMgr::XYZC));
	buffer.ReserveVBOs(2);
	buffer.ReserveBytes(96);
	const float vertex[4] = {0.5f, 0.5f, 0, 0};
	const uint32_t counts[] = {1, 6, 3, 6};
	uint32_t written = 0;
	for (uint32_t count : counts) {
		buffer.Reset();
		for (uint32_t i = 0; i < count; ++i) buffer.GetQXStream()->WriteBytes(vertex, sizeof(vertex));
		buffer.Bless();
		ASSERT_TRUE(buffer.Activate());
		GLint size = 0;
		glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
		buffer.Deactivate();
		EXPECT_EQ(qglGetError(), QGL_ERROR_NONE) << count << " vertices after " << written;
		EXPECT_GE(size, static_cast<GLint>(count * sizeof(vertex))) << count << " vertices after " << written;
		EXPECT_EQ(buffer.GetVertexCount(), count);
		written = count;
	}
}

// The vertex count holds to the whole vertices of the bytes in whatever
// format is set, so a format set after writing is taken as it is.
TEST_F(KIVOBufferTest, AFormatSetAfterBytesWereWrittenIsTaken) {
	ASSERT_EQ(mContext->Run(
		"vb = KIVOVertexBuffer.new()\n"
		"vb:setFormat(KIVOVertexFormatMgr.getFormat(KIVOVertexFormatMgr.XYZWC))\n"
		"vb:reserve(60) vb:write(string.rep('\\0', 30)) vb:bless()\n"),
		0);
	KIVOVertexBuffer* buffer = GlobalObject<KIVOVertexBuffer>("vb");
	ASSERT_NE(buffer, nullptr);
	ASSERT_EQ(buffer->GetVertexCount(), 1u);
	KIVOVertexFormatMgr& presets = *KIVOVertexFormatMgr::Get();
	const struct {
		const char* format;
		KIVOVertexFormat* expected;
		uint32_t vertices;
	} cases[] = {
		// 30 bytes are one vertex of 28 bytes, and one of 16
		{"KIVOVertexFormatMgr.getFormat(KIVOVertexFormatMgr.XYZWUVC)", &presets.GetFormat(KIVOVertexFormatMgr::XYZWUVC), 1},
		{"KIVOVertexFormatMgr.getFormat(KIVOVertexFormatMgr.XYZC)", &presets.GetFormat(KIVOVertexFormatMgr::XYZC), 1},
		// no attributes: no vertices at all
		{"empty", nullptr, 0},
	};
	ASSERT_EQ(mContext->Run("empty = KIVOVertexFormat.new()"), 0);
	for (const auto& c : cases) {
		ASSERT_EQ(mContext->Run(std::string("vb:setFormat(") + c.format + ")"), 0) << c.format;
		if (c.expected) {
			EXPECT_EQ(buffer->ResolveFormat(), c.expected) << c.format;
		} else {
			EXPECT_EQ(buffer->ResolveFormat(), GlobalObject<KIVOVertexFormat>("empty"));
		}
		EXPECT_EQ(buffer->GetVertexCount(), c.vertices) << c.format;
		ASSERT_EQ(mContext->Run("vb:bless()"), 0);
		EXPECT_EQ(buffer->GetVertexCount(), c.vertices) << c.format << ", blessed";
	}
	// more bytes after the new format: the next bless counts them
	ASSERT_EQ(mContext->Run("vb:setFormat(KIVOVertexFormatMgr.getFormat(KIVOVertexFormatMgr.XYZC)) vb:write(string.rep('\\0', 18)) vb:bless()"), 0);
	EXPECT_EQ(buffer->GetVertexCount(), 3u);
}

// A ring is made by the build: a buffer already built builds again when its
// ring changes, so the next bind never binds attribute offsets without an
// array buffer bound (a driver would read them as client addresses near 0).
TEST_F(KIVOBufferTest, ANewRingSizeRebuildsABuiltBufferAndTheRingIsBounded) {
	KIVOVertexBuffer buffer;
	buffer.SetFormat(&KIVOVertexFormatMgr::Get()->GetFormat(KIVOVertexFormatMgr::XYZC));
	buffer.ReserveBytes(48);
	const float vertex[4] = {0.5f, 0.5f, 0, 0};
	for (int i = 0; i < 3; ++i) buffer.GetQXStream()->WriteBytes(vertex, sizeof(vertex));
	buffer.Bless();
	// drawn from memory first
	ASSERT_TRUE(buffer.Activate());
	buffer.Deactivate();
	ASSERT_EQ(buffer.GetState(), KIVOGfxResource::STATE_READY);

	auto attributeBuffer = [] {
		int name = -1;
		glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &name);
		return static_cast<uint32_t>(name);
	};
	const struct {
		uint32_t count;
		uint32_t created;
		uint32_t deleted;
	} steps[] = {
		{2, 2, 0},
		{3, 3, 2},
		// far past any use: the ring stops at its bound
		{0xFFFFFFFF, KIVOVertexBuffer::MAX_VBOS, 3},
		{KIVOVertexBuffer::MAX_VBOS, 0, 0},
	};
	for (const auto& step : steps) {
		QGLCallRecorder recorder;
		buffer.ReserveVBOs(step.count);
		ASSERT_TRUE(buffer.Activate()) << step.count;
		EXPECT_EQ(recorder.Count("qglCreateBuffer"), step.created) << step.count;
		EXPECT_EQ(recorder.Count("qglDeleteBuffer"), step.deleted) << step.count;
		const uint32_t current = buffer.GetRingName(buffer.GetCurrentRingIndex());
		EXPECT_NE(current, 0u) << step.count;
		EXPECT_EQ(attributeBuffer(), current) << step.count;
		if (step.created) {
			// the written bytes went to the new ring
			EXPECT_THAT(UploadTargets(recorder), ElementsAre(buffer.GetRingName(0))) << step.count;
		}
		buffer.Deactivate();
	}
	EXPECT_EQ(buffer.GetRingName(KIVOVertexBuffer::MAX_VBOS - 1) != 0, true);
	EXPECT_EQ(buffer.GetRingName(KIVOVertexBuffer::MAX_VBOS), 0u);

	// no ring: from memory again, with no array buffer bound
	QGLCallRecorder recorder;
	buffer.ReserveVBOs(0);
	ASSERT_TRUE(buffer.Activate());
	EXPECT_EQ(attributeBuffer(), 0u);
	EXPECT_EQ(recorder.Of("qglVertexAttribPointer").at(0).mArgs[5], static_cast<double>(reinterpret_cast<uintptr_t>(buffer.GetBytes())));
	buffer.Deactivate();
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);

	// the script method is bounded alike
	KIVOVertexBuffer::RegisterLuaType();
	ASSERT_EQ(mContext->Run("vb = KIVOVertexBuffer.new() vb:reserveVBOs(4294967295)"), 0);
	KIVOVertexBuffer* scripted = GlobalObject<KIVOVertexBuffer>("vb");
	ASSERT_NE(scripted, nullptr);
	EXPECT_TRUE(scripted->UsesBuffers());
	EXPECT_EQ(scripted->GetCurrentRingIndex(), KIVOVertexBuffer::MAX_VBOS - 1);
}

TEST_F(KIVOBufferTest, IndexBuffersRefuseWritesPastTheirReservedCount) {
	ASSERT_EQ(mContext->Run(
		"ib = KIVOIndexBuffer.new()\n"
		"ib:setIndex(1, 9)\n"          // nothing reserved yet
		"ib:reserve(3)\n"
		"ib:setIndex(1, 1)\n"          // both 1-based: 0 at position 0
		"ib:setIndex(2, 5)\n"
		"ib:setIndex(3, 0)\n"          // vertex 0 wraps to the largest index
		"ib:setIndex(0, 5)\n"          // position 0 wraps past any count
		"ib:setIndex(4, 7)\n"
		"ib:setIndex(-1, 7)\n"
		"ib:setIndex(1e12, 7)\n"
		"ib:setIndex(0/0, 7)\n"        // NaN reads as position 0 and wraps too
		"print(ib.getAge, ib.softRelease)\n"),
		0);
	KIVOIndexBuffer* buffer = GlobalObject<KIVOIndexBuffer>("ib");
	ASSERT_NE(buffer, nullptr);
	ASSERT_EQ(buffer->GetIndexCount(), 3u);
	EXPECT_THAT(std::vector<uint16_t>(buffer->GetIndices(), buffer->GetIndices() + 3), ElementsAre(0, 4, 0xFFFF));

	// the first bind uploads the six bytes of the list and leaves it bound
	QGLCallRecorder recorder;
	ASSERT_TRUE(buffer->Activate());
	ASSERT_EQ(recorder.Count("qglBufferData"), 1u);
	const QGLCall upload = recorder.Of("qglBufferData")[0];
	EXPECT_EQ(upload.mArgs[0], QGL_ELEMENT_ARRAY_BUFFER);
	EXPECT_EQ(upload.mArgs[1], 6);
	EXPECT_EQ(upload.mArgs[2], QGL_STATIC_DRAW);
	int bound = 0;
	glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
	EXPECT_NE(bound, 0);
	buffer->Deactivate();

	// after release nothing is stored and the GL buffer is gone
	recorder.Clear();
	ASSERT_EQ(mContext->Run("ib:release() ib:setIndex(1, 3)"), 0);
	EXPECT_EQ(recorder.Count("qglDeleteBuffer"), 1u);
	EXPECT_EQ(buffer->GetIndexCount(), 0u);
	EXPECT_EQ(buffer->GetIndices(), nullptr);
	EXPECT_EQ(buffer->GetState(), KIVOGfxResource::STATE_EMPTY);
}

TEST_F(KIVOBufferTest, IndexedTrianglesFromBuffersCoverExactlyTheirPixels) {
	KIVOShaderMgr::Affirm();
	// four corners of the rectangle x 16..32, y 8..24 of the 64x32 view, in
	// clip space, red; and a fifth vertex no index names
	ASSERT_EQ(mContext->Run(
		"vb = KIVOVertexBuffer.new()\n"
		"vb:setFormat(KIVOVertexFormatMgr.getFormat(KIVOVertexFormatMgr.XYZWC))\n"
		"vb:reserveVerts(5)\n"
		"for _, corner in ipairs { { -0.5, -0.5 }, { 0, -0.5 }, { 0, 0.5 }, { -0.5, 0.5 }, { 1, 1 } } do\n"
		"  vb:writeFloat(corner [ 1 ], corner [ 2 ], 0, 1) vb:writeColor32(1, 0, 0, 1)\n"
		"end\n"
		"vb:bless()\n"
		"ib = KIVOIndexBuffer.new() ib:reserve(6)\n"
		"for i, v in ipairs { 1, 2, 3, 1, 3, 4 } do ib:setIndex(i, v) end\n"),
		0);
	KIVOVertexBuffer* vertices = GlobalObject<KIVOVertexBuffer>("vb");
	KIVOIndexBuffer* indices = GlobalObject<KIVOIndexBuffer>("ib");
	ASSERT_TRUE(vertices && indices);
	ASSERT_EQ(vertices->GetVertexCount(), 5u);

	QXMetaRect<float> whole;
	whole.Init(0, 0, kWidth, kHeight);
	Device().ApplyViewport(whole);
	qglClearColor(0, 0, 0, 1);
	qglClear(QGL_CLEAR_COLOR_BUFFER_BIT);
	Device().BindShaderPreset(KIVOShaderMgr::LINE_SHADER);
	ASSERT_TRUE(vertices->Activate());
	ASSERT_TRUE(indices->Activate());
	qglDrawElements(QGL_TRIANGLES, static_cast<int>(indices->GetIndexCount()), QGL_UNSIGNED_SHORT, nullptr);
	indices->Deactivate();
	vertices->Deactivate();
	ASSERT_EQ(qglGetError(), QGL_ERROR_NONE);

	// every pixel inside the rectangle is red, every one outside stays black
	std::string wrong;
	for (int y = 0; y < kHeight; ++y) {
		for (int x = 0; x < kWidth; ++x) {
			const bool inside = x >= 16 && x < 32 && y >= 8 && y < 24;
			if (ReadPixel(x, y) != (inside ? 0xFF0000FFu : 0xFF000000u)) wrong += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
		}
	}
	EXPECT_EQ(wrong, "");
}
