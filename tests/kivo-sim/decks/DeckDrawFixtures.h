#ifndef DECK_DRAW_FIXTURES_H
#define DECK_DRAW_FIXTURES_H

#include "kivo-sim/gfx/DrawCapture.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/nodes/KIVONodeMgr.h"
#include "kivo-sim/scene/KIVOProp.h"
#include "kivo-sim/scene/RenderFixtures.h"
#include "qx-gfx/qgl.h"
#include "qx-util/maths/QXMetaMatrix4x4.h"

#include <string>
#include <vector>

// Decks drawn by props straight through the device into the 64 x 32
// headless window, cleared black: one world unit is one pixel, world (0, 0)
// the bottom-left pixel, so Pixel(x, y) is the pixel of world (x, y).
// "white" is a 1 x 1 white texture with nearest filtering, for decks whose
// shader samples one.
class DeckDrawTest : public RenderTest {
protected:
	void SetUp() override {
		RenderTest::SetUp();
		QXMetaRect<float> viewport;
		viewport.Init(0, 0, kWidth, kHeight);
		Device().ApplyViewport(viewport);
		QXMetaMatrix4x4<float> proj;
		proj.Scale(2.0f / kWidth, 2.0f / kHeight, 1);
		QXMetaMatrix4x4<float> shift;
		shift.Translate(-1, -1, 0);
		proj.Append(shift);
		Device().SetVertexTransform(KIVOGfxDevice::PROJ_TRANSFORM, proj);
		Device().RefreshViewVolume();
		ASSERT_EQ(Run("local image = KIVOImage.new() image:init(1, 1) image:fillRect(0, 0, 1, 1, 1, 1, 1, 1)\n"
					  "white = KIVOTexture.new() white:load(image) white:setFilter(KIVOTexture.GL_NEAREST)\n"),
			0);
		qglClearColor(0, 0, 0, 1);
		qglClear(QGL_CLEAR_COLOR_BUFFER_BIT);
	}

	KIVOGfxDevice& Device() { return *KIVOGfxDevice::Get(); }

	// Renders the props of the script globals named, in order, and draws
	// what is still pending.
	void RenderProps(const std::vector<const char*>& names) {
		KIVONodeMgr::Get()->Update();
		for (const char* name : names) {
			KIVOProp* prop = GlobalObject<KIVOProp>(name);
			ASSERT_NE(prop, nullptr) << name;
			prop->Render();
		}
		Device().FlushBatch();
	}

	uint32_t Pixel(int x, int y) { return ReadPixel(x, y); }

	// One character per pixel of row y from x0 to x1: '#' white, '.' black,
	// 'r', 'g', 'b' for the pure colours, '?' for anything else.
	std::string Row(int y, int x0, int x1) {
		std::string row;
		for (int x = x0; x <= x1; ++x) row += Letter(Pixel(x, y));
		return row;
	}
	std::string Column(int x, int y0, int y1) {
		std::string column;
		for (int y = y0; y <= y1; ++y) column += Letter(Pixel(x, y));
		return column;
	}

	static char Letter(uint32_t pixel) {
		switch (pixel) {
			case 0xFFFFFFFF: return '#';
			case 0xFF000000: return '.';
			case 0xFF0000FF: return 'r';
			case 0xFF00FF00: return 'g';
			case 0xFFFF0000: return 'b';
			default: return '?';
		}
	}
};

#endif
