/*
 * Reads back pixels and compiles shaders for GL tests; both need a current context.
 */
#include "qx-gfx/HeadlessGLTest.h"

#include "qx-gfx/qgl.h"

#include <GLES2/gl2.h>

uint32_t ReadPixel(int x, int y) {
	uint8_t rgba[4] = {0, 0, 0, 0};
	qglReadPixels(x, y, 1, 1, rgba);
	// Opaque red gives 0xFF0000FF; the cast keeps alpha out of an int's sign bit.
	return rgba[0] | (rgba[1] << 8) | (rgba[2] << 16) | (static_cast<uint32_t>(rgba[3]) << 24);
}

uint32_t CompileTestShader(uint32_t type, const char* source) {
	GLuint shader = glCreateShader(type);
	glShaderSource(shader, 1, &source, nullptr);
	glCompileShader(shader);
	GLint compiled = 0;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
	return compiled ? shader : 0;
}
