#include "qx-gfx/HeadlessGLTest.h"

#include "qx-gfx/qgl.h"

uint32_t ReadPixel(int x, int y) {
	uint8_t rgba[4] = {0, 0, 0, 0};
	qglReadPixels(x, y, 1, 1, rgba);
	return rgba[0] | (rgba[1] << 8) | (rgba[2] << 16) | (static_cast<uint32_t>(rgba[3]) << 24);
}
