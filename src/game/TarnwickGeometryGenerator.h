#ifndef TARNWICK_GEOMETRY_GENERATOR_H
#define TARNWICK_GEOMETRY_GENERATOR_H

#include "game/FVertex.h"
#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"
#include "qx-util/containers/STLContainers.h"

#include <cstdint>

class KIVOVertexBuffer;
class QXStream;

// Builds a leg for the game's scripts: coloured strokes widened into bands,
// notched around path points, coloured, triangulated and written into two
// vertex buffers as a closed slab (front face, back face, side walls).
// Keeps nothing between calls.
class TarnwickGeometryGenerator : public KIVOGlobalClass<TarnwickGeometryGenerator, KIVOLuaObject> {
public:
	enum : uint32_t {
		HAND_LEFT = 0,
		HAND_RIGHT = 1,
	};

	// Bytes of one vertex in the flat and in the smooth buffer.
	static const uint32_t FLAT_VERTEX_SIZE = 28;
	static const uint32_t SMOOTH_VERTEX_SIZE = 24;

	TarnwickGeometryGenerator();
	~TarnwickGeometryGenerator() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "TarnwickGeometryGenerator"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Argument readers; each leaves the stack as it found it.
	static void ReadColoredSegments(KIVOLuaState& state, int index, FPolygonList& segments);
	static void ReadPointList(KIVOLuaState& state, int index, FVertexList& points);
	static void ReadIndexList(KIVOLuaState& state, int index, STLArray<int32_t>& indices);

	// Outline construction. ClipStrokes always writes outline and
	// orientation; the extra lists only with withExtras. A Clipper failure
	// leaves the lists it was building empty and is logged.
	static void BuildPointBoxes(const FVertexList& points, FPolygonList& boxes, float size, bool withExtras, FPolygonList& squares,
		FPolygonList& bigSquares);
	static void ClipStrokes(const FPolygonList& segments, float size, float arcTolerance, const FPolygonList& boxes,
		FPolygonList& outline, FOrientationList& orientation, bool withExtras, float extraArcTolerance, float columnPitch,
		const STLArray<int32_t>& columnIndices, const FPolygonList& squares, const FPolygonList& bigSquares,
		FPolygonList& extraUnion, FOrientationList& extraUnionOrientation, FPolygonList& extraColumns);
	static void ComputeOutlineNormals(FPolygonList& outline, const FOrientationList& orientation);

	// Colouring and triangulation.
	static void AssignPolygonColors(FPolygonList& polygons, const FPolygonList& segments, const FOrientationList& orientation);
	// Appends three-corner triangles; false (nothing appended) when the
	// tessellator failed.
	static bool TessellatePolygons(const FPolygonList& polygons, FPolygonList& triangles);
	static size_t CountPolygonVertices(const FPolygonList& polygons);

	// Slab output into the buffers' byte streams.
	static void WriteFaceTriangles(QXStream& flat, QXStream& smooth, const FPolygonList& triangles, uint32_t hand, float faceDepth,
		float faceSign, bool isFront);
	static void WriteSideWalls(QXStream& flat, QXStream& smooth, const FPolygonList& outline, uint32_t hand, float depth, float size);

	// The extras' result tables.
	static void PushColoredPolygons(KIVOLuaState& state, const FPolygonList& polygons);
	static void PushColumnSpans(KIVOLuaState& state, const FPolygonList& columns, float columnPitch);
	// The column a polygon centred on x lies in, in the strings the columns argument takes.
	static int32_t ColumnKey(float centre, float columnPitch);

private:
	static int _createLegGeometry(lua_State* L);
};

#endif
