#ifndef DRAW_CAPTURE_H
#define DRAW_CAPTURE_H

#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOVertexFormat.h"
#include "qx-gfx/QGLCallRecorder.h"

#include <cstring>
#include <vector>

// One draw call as GL got it: the primitive type and the vertices the
// device's stream held, each as its floats (colour bytes read as the float
// their bits make, see Color).
struct CapturedDraw {
	uint32_t mPrimitive = 0;
	std::vector<std::vector<float>> mVertices;

	// x, y, z of each vertex
	std::vector<std::vector<float>> Positions() const {
		std::vector<std::vector<float>> positions;
		for (const auto& vertex : mVertices) positions.push_back({vertex[0], vertex[1], vertex[2]});
		return positions;
	}
	static uint32_t Color(float bits) {
		uint32_t color;
		memcpy(&color, &bits, sizeof(color));
		return color;
	}
};

// Records every qgl call and, at each draw, the vertices the device handed over.
class DrawCapture : public QGLCallRecorder {
public:
	void OnQGLCall(const char* function, const double* args, size_t count) override {
		QGLCallRecorder::OnQGLCall(function, args, count);
		if (strcmp(function, "qglDrawArrays") != 0 || count < 3) return;
		const KIVOGfxDevice* device = KIVOGfxDevice::Get();
		const KIVOVertexFormat* format = device->GetVertexFormat();
		CapturedDraw draw;
		draw.mPrimitive = static_cast<uint32_t>(args[0]);
		const size_t vertexSize = format ? format->GetVertexSize() : 0;
		const size_t floats = vertexSize / sizeof(float);
		const uint8_t* stream = static_cast<const uint8_t*>(device->GetStreamBuffer());
		for (size_t v = 0; floats && v < static_cast<size_t>(args[2]); ++v) {
			std::vector<float> vertex(floats);
			memcpy(vertex.data(), stream + (v * vertexSize), floats * sizeof(float));
			draw.mVertices.push_back(vertex);
		}
		mDraws.push_back(draw);
	}

	std::vector<CapturedDraw> mDraws;
};

#endif
