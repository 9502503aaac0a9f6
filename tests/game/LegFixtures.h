#ifndef LEG_FIXTURES_H
#define LEG_FIXTURES_H

// A context with the simulation library and the game's classes, two vertex
// buffers for the generator in the Lua globals `flat` (28-byte format) and
// `smooth` (24-byte format), and readers of what the generator wrote.

#include "kivo-core/KIVOTestContext.h"

#include "LegBuffersScript.h"

#include "game/AKUTarnwick.h"
#include "game/FVertex.h"
#include "kivo-sim/gfx/KIVOVertexBuffer.h"
#include "kivo-sim/sim/AKUSim.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

class LegContext : public KIVOTestContext {
public:
	LegContext() {
		AKUSimSetupContext();
		AKUTarnwickGeometrySetupContext();
		AKUTarnwickInfoSetupContext();
		Run(std::string(LegBuffersScript()) + "Gen = TarnwickGeometryGenerator\n");
	}
};

inline KIVOVertexBuffer& Flat() { return *GlobalObject<KIVOVertexBuffer>("flat"); }
inline KIVOVertexBuffer& Smooth() { return *GlobalObject<KIVOVertexBuffer>("smooth"); }

struct Vec3 {
	float x, y, z;
};

// One vertex as the generator wrote it; the smooth buffer's have no colour.
struct WrittenVertex {
	Vec3 position;
	Vec3 normal;
	uint32_t color;
};

inline std::vector<WrittenVertex> ReadVertices(const void* bytes, size_t length, bool withColor) {
	const size_t stride = withColor ? 28 : 24;
	std::vector<WrittenVertex> vertices(length / stride);
	const uint8_t* at = static_cast<const uint8_t*>(bytes);
	for (WrittenVertex& vertex : vertices) {
		memcpy(&vertex.position, at, 12);
		memcpy(&vertex.normal, at + 12, 12);
		vertex.color = 0;
		if (withColor) memcpy(&vertex.color, at + 24, 4);
		at += stride;
	}
	return vertices;
}

inline std::vector<WrittenVertex> ReadVertices(KIVOVertexBuffer& buffer, bool withColor) {
	return ReadVertices(buffer.GetBytes(), buffer.GetLength(), withColor);
}

inline FVertexList Polygon(std::initializer_list<std::pair<float, float>> corners, uint32_t color = 0) {
	FVertexList polygon;
	for (const auto& corner : corners) polygon.emplace_back(QXMetaVec2D<float>(corner.first, corner.second), color);
	return polygon;
}

inline FVertexList Segment(float x1, float y1, float x2, float y2, uint32_t color) {
	return Polygon({{x1, y1}, {x2, y2}}, color);
}

// Signed area, positive counter-clockwise with y up.
inline float SignedArea(const FVertexList& polygon) {
	float area = 0.0f;
	for (size_t i = 0; i < polygon.size(); ++i) {
		const QXMetaVec2D<float>& p = polygon[i].position;
		const QXMetaVec2D<float>& q = polygon[(i + 1) % polygon.size()].position;
		area += p.x * q.y - q.x * p.y;
	}
	return area / 2.0f;
}

#endif
