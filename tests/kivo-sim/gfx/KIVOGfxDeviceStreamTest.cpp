/*
 * Checks how KIVOGfxDevice collects vertices in its stream buffer and when it turns them into GL
 * draw calls. A vertex format and a primitive type are chosen first; then vertices are written one
 * by one or through EmitQuad, and a batch is drawn when the stream fills, the primitive type
 * changes or FlushBatch is called. The tests look at the bytes still waiting in the stream and at
 * the qgl calls a QGLCallRecorder collects. Later tests follow positions and UVs through the
 * matrices applied on the CPU before the bytes are stored.
 */
#include "kivo-sim/gfx/GfxTestFixtures.h"

#include "kivo-sim/gfx/KIVOVertexFormat.h"
#include "kivo-sim/gfx/KIVOVertexFormatMgr.h"
#include "qx-gfx/qgl.h"

#include <GLES2/gl2.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Six floats and a packed colour, 6 * 4 + 4 = 28 bytes, in the order the XYZWUVC preset stores
// them, so stream bytes can be copied straight into it.
struct StreamVertex {
	float x, y, z, w, u, v;
	uint32_t color;
};
static_assert(sizeof(StreamVertex) == 28, "the stream's textured vertex");

// Reads the vertices written since the last draw. The write position is in bytes, so dividing by
// 28 gives their number: after one quad 168 / 28 = 6. Meaningful only while the XYZWUVC preset is
// in use, as other formats have another stride.
std::vector<StreamVertex> PendingVertices(const KIVOGfxDevice& device) {
	std::vector<StreamVertex> vertices(device.GetWritePosition() / sizeof(StreamVertex));
	memcpy(vertices.data(), device.GetStreamBuffer(), vertices.size() * sizeof(StreamVertex));
	return vertices;
}

void UnitQuad(QXMetaVec2D<float>* corners, QXMetaVec2D<float>* uvs) {
	// the quad brush's corner order: (xMin, yMax), (xMax, yMax), (xMax, yMin), (xMin, yMin)
	corners[0].Init(0, 1);
	corners[1].Init(1, 1);
	corners[2].Init(1, 0);
	corners[3].Init(0, 0);
	uvs[0].Init(0, 0);
	uvs[1].Init(1, 0);
	uvs[2].Init(1, 1);
	uvs[3].Init(0, 1);
}

void EmitQuads(KIVOGfxDevice& device, int count) {
	QXMetaVec2D<float> corners[4];
	QXMetaVec2D<float> uvs[4];
	UnitQuad(corners, uvs);
	for (int i = 0; i < count; ++i) device.EmitQuad(corners, uvs);
}

// Argument 2 of qglDrawArrays is the vertex count, after mode and first vertex, so the list gives
// the size of each batch in draw order.
std::vector<double> DrawnCounts(const QGLCallRecorder& recorder) {
	std::vector<double> counts;
	for (const QGLCall& call : recorder.Of("qglDrawArrays")) counts.push_back(call.mArgs[2]);
	return counts;
}

QXMetaMatrix4x4<float> Translation(float x, float y, float z) {
	QXMetaMatrix4x4<float> matrix;
	matrix.Translate(x, y, z);
	return matrix;
}

QXMetaMatrix4x4<float> Scaling(float x, float y, float z) {
	QXMetaMatrix4x4<float> matrix;
	matrix.Scale(x, y, z);
	return matrix;
}

} // namespace

using KIVOGfxDeviceStreamTest = GfxDeviceTest;

TEST_F(KIVOGfxDeviceStreamTest, QuadBatchesSplitWhereTheStreamFills) {
	Device().UseVertexPreset(KIVOVertexFormatMgr::XYZWUVC);
	Device().SetPrimitiveType(QGL_TRIANGLES);
	// 32768 bytes hold 390 triangles of three 28-byte vertices: 195 quads
	{
		QGLCallRecorder recorder;
		EmitQuads(Device(), 390);
		// 390 quads are 2340 vertices, exactly two full streams. The second draw is already there
		// before FlushBatch, so a full stream is drawn at once and the flush finds nothing left.
		EXPECT_THAT(DrawnCounts(recorder), ElementsAre(1170, 1170));
		Device().FlushBatch();
		EXPECT_THAT(DrawnCounts(recorder), ElementsAre(1170, 1170));
	}
	{
		QGLCallRecorder recorder;
		EmitQuads(Device(), 400);
		EXPECT_THAT(DrawnCounts(recorder), ElementsAre(1170, 1170));
		// The 400 quads fill the stream twice and leave 10 over: 20 triangles, or the 60 vertices
		// of the last draw.
		EXPECT_EQ(Device().GetPrimitiveCount(), 20u);
		Device().FlushBatch();
		EXPECT_THAT(DrawnCounts(recorder), ElementsAre(1170, 1170, 60));
	}
	EXPECT_EQ(Device().GetDrawCount(), 5u);
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);
}

TEST_F(KIVOGfxDeviceStreamTest, PrimitiveTypesBatchOnlyLinesAndTriangles) {
	Device().UseVertexPreset(KIVOVertexFormatMgr::XYZWC);
	QGLCallRecorder recorder;
	Device().SetPrimitiveType(QGL_TRIANGLES);
	Device().SetPrimitiveType(QGL_TRIANGLES);
	EXPECT_THAT(recorder.Functions(), IsEmpty());

	for (int i = 0; i < 2; ++i) {
		Device().ReservePrimitive(QGL_TRIANGLES);
		for (int v = 0; v < 3; ++v) {
			Device().WriteVtx(0, 0);
			Device().WriteFinalColor4b();
		}
		Device().CommitPrimitive();
	}
	EXPECT_THAT(recorder.Functions(), IsEmpty());
	Device().SetPrimitiveType(QGL_LINES);
	EXPECT_THAT(DrawnCounts(recorder), ElementsAre(6));

	// an unbatched primitive is drawn by its own commit
	Device().ReservePrimitive(QGL_LINE_LOOP);
	for (int v = 0; v < 100; ++v) {
		Device().WriteVtx(static_cast<float>(v), 0);
		Device().WriteFinalColor4b();
	}
	Device().CommitPrimitive();
	EXPECT_THAT(DrawnCounts(recorder), ElementsAre(6, 100));
	EXPECT_EQ(recorder.Of("qglDrawArrays").back().mArgs[0], QGL_LINE_LOOP);
	EXPECT_EQ(Device().GetWritePosition(), 0u);
}

TEST_F(KIVOGfxDeviceStreamTest, AnUnbatchedPrimitiveLongerThanTheStreamIsDrawnUpToWhatFits) {
	Device().UseVertexPreset(KIVOVertexFormatMgr::XYZWC);
	QGLCallRecorder recorder;
	// 2000 vertices of 20 bytes need 40000 bytes; the stream holds 1638 of them
	Device().ReservePrimitive(QGL_LINE_STRIP);
	for (int v = 0; v < 2000; ++v) {
		Device().WriteVtx(static_cast<float>(v), 0);
		Device().WriteFinalColor4b();
		// Asserted inside the loop so that the test stops at the first vertex that would run past
		// the buffer.
		ASSERT_LE(Device().GetWritePosition(), Device().GetStreamSize());
	}
	Device().CommitPrimitive();
	// 32768 / 20 is 1638.4, so 1638 whole vertices are drawn and the other 362 are dropped rather
	// than carried into a second draw.
	EXPECT_THAT(DrawnCounts(recorder), ElementsAre(1638));

	// the next primitive starts afresh
	Device().ReservePrimitive(QGL_LINE_STRIP);
	for (int v = 0; v < 4; ++v) {
		Device().WriteVtx(static_cast<float>(v), 0);
		Device().WriteFinalColor4b();
	}
	Device().CommitPrimitive();
	EXPECT_THAT(DrawnCounts(recorder), ElementsAre(1638, 4));
	EXPECT_EQ(qglGetError(), QGL_ERROR_NONE);
}

TEST_F(KIVOGfxDeviceStreamTest, NothingIsDrawnWithoutAVertexLayout) {
	QGLCallRecorder recorder;
	Device().ReservePrimitive(QGL_TRIANGLES);
	for (int v = 0; v < 3; ++v) Device().WriteVtx(0, 0);
	Device().CommitPrimitive();
	Device().FlushBatch();
	EXPECT_THAT(recorder.Functions(), IsEmpty());
	EXPECT_EQ(Device().GetDrawCount(), 0u);
	EXPECT_EQ(Device().GetWritePosition(), 0u);
}

// A script can declare attributes on a preset until one vertex is larger
// than the stream: such a primitive is refused, not drawn from past the
// stream's end, and the batch goes on once the format fits again.
TEST_F(KIVOGfxDeviceStreamTest, APrimitiveLargerThanTheStreamIsRefusedAndNothingIsDrawn) {
	KIVOVertexFormat& padded = KIVOVertexFormatMgr::Get()->GetFormat(KIVOVertexFormatMgr::XYZWUVC);
	// 10004 floats add 40016 bytes to the preset's 28, giving 40044, more than the 32768 the
	// stream holds. The format is changed through a reference to the manager's own preset, so the
	// UseVertexPreset call below selects the enlarged one.
	padded.DeclareAttribute(3, QGL_FLOAT, 10004, 0xFFFFFFFF, false);
	ASSERT_EQ(padded.GetVertexSize(), 40044u);
	Device().UseVertexPreset(KIVOVertexFormatMgr::XYZWUVC);
	for (const uint32_t type : {QGL_TRIANGLES, QGL_LINES}) {
		QGLCallRecorder recorder;
		Device().SetPrimitiveType(type);
		for (int primitive = 0; primitive < 3; ++primitive) {
			EXPECT_FALSE(Device().ReservePrimitive());
			for (int v = 0; v < 3; ++v) {
				// Writing goes on after the refusal, as a caller that ignores the result would do;
				// the writes and the commit must leave position and count at 0.
				Device().WriteVtx(0, 0);
				Device().WriteFinalColor4b();
			}
			Device().CommitPrimitive();
			EXPECT_EQ(Device().GetWritePosition(), 0u);
			EXPECT_EQ(Device().GetPrimitiveCount(), 0u);
		}
		EmitQuads(Device(), 2);
		Device().FlushBatch();
		EXPECT_EQ(recorder.Count("qglDrawArrays"), 0u) << type;
		EXPECT_EQ(Device().GetDrawCount(), 0u) << type;
	}

	Device().UseVertexPreset(KIVOVertexFormatMgr::XYZWC);
	QGLCallRecorder recorder;
	Device().SetPrimitiveType(QGL_TRIANGLES);
	EXPECT_TRUE(Device().ReservePrimitive());
	for (int v = 0; v < 3; ++v) {
		Device().WriteVtx(0, 0);
		Device().WriteFinalColor4b();
	}
	Device().CommitPrimitive();
	Device().FlushBatch();
	EXPECT_THAT(DrawnCounts(recorder), ElementsAre(3));
}

TEST_F(KIVOGfxDeviceStreamTest, AQuadIsTwoTrianglesWithUVAndFinalColour) {
	Device().UseVertexPreset(KIVOVertexFormatMgr::XYZWUVC);
	Device().SetPrimitiveType(QGL_TRIANGLES);
	Device().SetPenColor32(0x80402010);
	QXMetaVec2D<float> corners[4];
	QXMetaVec2D<float> uvs[4];
	UnitQuad(corners, uvs);
	// After the corners and UVs come offset x and y, depth, scale x and y, UV offset and UV scale.
	// Corner 1 at (1, 1) with UV (1, 0) becomes (1 * 2 + 10, 1 * 3 + 20) = (12, 23) with UV (0.75,
	// 0.5).
	Device().EmitQuad(corners, uvs, 10, 20, 0.5f, 2, 3, 0.25f, 0.5f, 0.5f, 0.25f);

	const std::vector<StreamVertex> vertices = PendingVertices(Device());
	ASSERT_EQ(vertices.size(), 6u);
	// Corner index behind each of the six vertices: triangles 0-3-2 and 0-2-1 share the diagonal
	// from 0 to 2 and turn the same way, so culling treats them alike.
	const int order[] = {0, 3, 2, 0, 2, 1};
	for (int i = 0; i < 6; ++i) {
		const int corner = order[i];
		EXPECT_FLOAT_EQ(vertices[i].x, corners[corner].x * 2 + 10) << i;
		EXPECT_FLOAT_EQ(vertices[i].y, corners[corner].y * 3 + 20) << i;
		EXPECT_FLOAT_EQ(vertices[i].z, 0.5f) << i;
		EXPECT_FLOAT_EQ(vertices[i].w, 1) << i;
		EXPECT_FLOAT_EQ(vertices[i].u, uvs[corner].x * 0.5f + 0.25f) << i;
		EXPECT_FLOAT_EQ(vertices[i].v, uvs[corner].y * 0.25f + 0.5f) << i;
		EXPECT_EQ(vertices[i].color, 0x80402010u) << i;
	}
}

TEST_F(KIVOGfxDeviceStreamTest, VerticesAreTransformedWhileWritten) {
	Device().UseVertexPreset(KIVOVertexFormatMgr::XYZWUVC);
	Device().SetPrimitiveType(QGL_TRIANGLES);
	QXMetaVec2D<float> corners[4];
	QXMetaVec2D<float> uvs[4];
	UnitQuad(corners, uvs);

	// all identity: the flag stays off and corners go through untouched
	Device().SetVertexStageRange(KIVOGfxDevice::STAGE_MODEL, KIVOGfxDevice::STAGE_CLIP);
	EXPECT_FALSE(Device().IsCpuVertexTransform());

	Device().SetVertexTransform(KIVOGfxDevice::WORLD_TRANSFORM, Translation(5, 0, 0));
	EXPECT_TRUE(Device().IsCpuVertexTransform());
	EXPECT_TRUE(Device().GetCpuVertexMatrix().IsSame(Translation(5, 0, 0)));

	// world first, then view, then projection: (1, 1) -> (6, 1) -> (12, 3) -> (12, 2)
	Device().SetVertexTransform(KIVOGfxDevice::VIEW_TRANSFORM, Scaling(2, 3, 1));
	Device().SetVertexTransform(KIVOGfxDevice::PROJ_TRANSFORM, Translation(0, -1, 0));
	Device().EmitQuad(corners, uvs);
	std::vector<StreamVertex> vertices = PendingVertices(Device());
	ASSERT_EQ(vertices.size(), 6u);
	EXPECT_FLOAT_EQ(vertices[5].x, 12); // corner 1 is (1, 1)
	EXPECT_FLOAT_EQ(vertices[5].y, 2);
	EXPECT_FLOAT_EQ(vertices[0].x, 10); // corner 0 is (0, 1)
	EXPECT_FLOAT_EQ(vertices[0].y, 2);

	// a new world transform recomposes from the cached view-projection
	Device().SetVertexTransform(KIVOGfxDevice::WORLD_TRANSFORM, Translation(0, 1, 0));
	// Emptied first, so that the new quad starts at the front of the stream and indices 0 to 5
	// refer to it.
	Device().FlushBatch();
	Device().EmitQuad(corners, uvs);
	vertices = PendingVertices(Device());
	// (1, 1) -> (1, 2) by the new world, (2, 6) by the view, (2, 5) by the projection.
	EXPECT_FLOAT_EQ(vertices[5].x, 2);
	EXPECT_FLOAT_EQ(vertices[5].y, 5);

	// a range that ends at the world stage leaves view and projection to the GPU
	Device().SetVertexStageRange(KIVOGfxDevice::STAGE_MODEL, KIVOGfxDevice::STAGE_WORLD);
	EXPECT_TRUE(Device().GetCpuVertexMatrix().IsSame(Translation(0, 1, 0)));
	// Stages are the points between transforms: a range that begins and ends at the same stage
	// crosses none, so the CPU has nothing to do even though the view matrix is not identity.
	Device().SetVertexStageRange(KIVOGfxDevice::STAGE_VIEW, KIVOGfxDevice::STAGE_VIEW);
	EXPECT_FALSE(Device().IsCpuVertexTransform());
	Device().SetVertexStageRange(KIVOGfxDevice::STAGE_WORLD, KIVOGfxDevice::STAGE_CLIP);
	Device().FlushBatch();
	// From world to clip only view and projection apply: (1, 1) -> (2, 3) -> (2, 2). The vertex
	// can be read without a commit, since WriteVtx puts its four floats into the stream directly.
	Device().WriteVtx(1, 1);
	float written[4];
	memcpy(written, Device().GetStreamBuffer(), sizeof(written));
	EXPECT_FLOAT_EQ(written[0], 2);
	EXPECT_FLOAT_EQ(written[1], 2);
	EXPECT_FLOAT_EQ(written[3], 1);
}

TEST_F(KIVOGfxDeviceStreamTest, UVsAreTransformedOnlyWithTheUVStageOn) {
	Device().UseVertexPreset(KIVOVertexFormatMgr::XYZWUVC);
	Device().SetPrimitiveType(QGL_TRIANGLES);
	QXMetaVec2D<float> corners[4];
	QXMetaVec2D<float> uvs[4];
	UnitQuad(corners, uvs);

	QXMetaMatrix4x4<float> uvMatrix = Scaling(0.5f, 0.5f, 1);
	// Append adds the shift after the scale, so u = 1 becomes 1 * 0.5 + 0.25 = 0.75; in the other
	// order it would be 0.625.
	uvMatrix.Append(Translation(0.25f, 0, 0));
	Device().LoadUVTransform(uvMatrix);
	EXPECT_FALSE(Device().IsCpuUVTransform());
	Device().EmitQuad(corners, uvs);
	EXPECT_FLOAT_EQ(PendingVertices(Device())[5].u, 1);

	Device().SetUVStageRange(0, 1);
	EXPECT_TRUE(Device().IsCpuUVTransform());
	Device().FlushBatch();
	Device().EmitQuad(corners, uvs);
	const std::vector<StreamVertex> vertices = PendingVertices(Device());
	EXPECT_FLOAT_EQ(vertices[5].u, 0.75f); // corner 1: uv (1, 0)
	EXPECT_FLOAT_EQ(vertices[1].v, 0.5f);  // corner 3: uv (0, 1)

	// Back at identity the CPU step goes off, though the stage range is still 0 to 1.
	Device().ResetUVTransform();
	EXPECT_FALSE(Device().IsCpuUVTransform());
}

TEST_F(KIVOGfxDeviceStreamTest, TheBoundShaderGetsTheTransformsEvenWhenUnchanged) {
	TestShader shader;
	shader.LoadCPUSide();
	Device().BindShader(&shader);
	Device().SetVertexTransform(KIVOGfxDevice::WORLD_TRANSFORM, Translation(1, 2, 3));
	Device().SetVertexTransform(KIVOGfxDevice::WORLD_TRANSFORM, Translation(1, 2, 3));
	// The second call brings an equal matrix and still counts, so the update to the shader must
	// not be skipped as redundant.
	EXPECT_EQ(shader.mTransformUpdates, 2);
	EXPECT_TRUE(shader.mWorld.IsSame(Translation(1, 2, 3)));
	Device().BindShader(nullptr);
}

TEST_F(KIVOGfxDeviceStreamTest, TheWindowMatrixMapsDeviceSpaceOntoTheViewport) {
	QXMetaRect<float> viewport;
	viewport.Init(10, 20, 50, 40);
	Device().ApplyViewport(viewport);
	QXMetaMatrix4x4<float> toWindow;
	Device().ComputeNormToWindowMatrix(toWindow);
	QXMetaVec2D<float> topLeft(-1, 1);
	QXMetaVec2D<float> bottomRight(1, -1);
	// Device x from -1 to 1 covers 10 to 50. Y is flipped, as window y grows downwards: device y =
	// 1 lands on the top edge, 20.
	toWindow.Transform(topLeft);
	toWindow.Transform(bottomRight);
	EXPECT_FLOAT_EQ(topLeft.x, 10);
	EXPECT_FLOAT_EQ(topLeft.y, 20);
	EXPECT_FLOAT_EQ(bottomRight.x, 50);
	EXPECT_FLOAT_EQ(bottomRight.y, 40);

	Device().SetVertexTransform(KIVOGfxDevice::VIEW_TRANSFORM, Scaling(0.5f, 0.5f, 1));
	QXMetaMatrix4x4<float> worldToWindow;
	Device().ComputeWorldToWindowMatrix(worldToWindow);
	QXMetaVec2D<float> point(2, 2);
	worldToWindow.Transform(point);
	// The view halves (2, 2) to (1, 1), the upper right corner of device space, which is (50, 20)
	// in the window.
	EXPECT_FLOAT_EQ(point.x, 50);
	EXPECT_FLOAT_EQ(point.y, 20);
}
