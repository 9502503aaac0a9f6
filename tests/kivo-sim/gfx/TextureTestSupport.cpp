/*
 * Builds PVR files and byte patterns for texture tests, and reads textures back through GL in two
 * ways: one texel through a temporary framebuffer, or by drawing the bound texture over the
 * viewport. Both GL helpers need a current context and put back the framebuffer or program binding
 * they change.
 */
#include "kivo-sim/gfx/TextureTestSupport.h"

#include "qx-gfx/HeadlessGLTest.h"

#include <GLES2/gl2.h>

// Writes 13 little-endian words, 52 bytes, then the pixels; height comes before width. A negative
// mAnnouncedSize means the true pixel size, any other value goes into the header even if it
// disagrees.
std::vector<uint8_t> MakePvrFile(const PvrLayout& layout) {
	const uint32_t dataSize = layout.mAnnouncedSize < 0 ? static_cast<uint32_t>(layout.mPixels.size()) : static_cast<uint32_t>(layout.mAnnouncedSize);
	const uint32_t fields[13] = {52, layout.mHeight, layout.mWidth, layout.mMipMapCount, layout.mPixelType, dataSize, layout.mBitCount,
		0x000000FF, 0x0000FF00, 0x00FF0000, layout.mAlphaMask, layout.mMagic, 1};
	std::vector<uint8_t> file;
	for (uint32_t field : fields) {
		for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<uint8_t>(field >> shift));
	}
	file.insert(file.end(), layout.mPixels.begin(), layout.mPixels.end());
	return file;
}

// Values wrap after 255, so byte 256 is 0 again.
std::vector<uint8_t> CountingBytes(size_t size) {
	std::vector<uint8_t> bytes(size);
	for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i);
	return bytes;
}

uint32_t ReadTexel(uint32_t texture, int x, int y) {
	GLint previous = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
	GLuint frameBuffer = 0;
	glGenFramebuffers(1, &frameBuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
	uint8_t rgba[4] = {0, 0, 0, 0};
	// An incomplete framebuffer leaves the zeros, so 0 can mean a clear texel or an unreadable
	// texture.
	if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
	glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
	glDeleteFramebuffers(1, &frameBuffer);
	// Red lands in the lowest byte. Alpha is widened first, as 255 << 24 overflows an int.
	return rgba[0] | (rgba[1] << 8) | (rgba[2] << 16) | (static_cast<uint32_t>(rgba[3]) << 24);
}

bool DrawBoundTextureFullScreen() {
	const GLuint vertex = CompileTestShader(GL_VERTEX_SHADER,
		"attribute vec2 position;\n"
		"varying vec2 uv;\n"
		"void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n");
	const GLuint fragment = CompileTestShader(GL_FRAGMENT_SHADER,
		"precision mediump float;\n"
		"varying vec2 uv;\n"
		"uniform sampler2D sampler;\n"
		"void main() { gl_FragColor = texture2D(sampler, uv); }\n");
	if (!vertex || !fragment) return false;
	const GLuint program = glCreateProgram();
	glAttachShader(program, vertex);
	glAttachShader(program, fragment);
	glBindAttribLocation(program, 0, "position");
	glLinkProgram(program);
	GLint linked = 0;
	glGetProgramiv(program, GL_LINK_STATUS, &linked);
	if (linked) {
		GLint previousProgram = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
		const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
		glUseProgram(program);
		// Samples unit 0, so the caller must have its texture bound there.
		glUniform1i(glGetUniformLocation(program, "sampler"), 0);
		// With no array buffer bound, corners is read from client memory. The array is disabled
		// before corners goes out of scope.
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
		glEnableVertexAttribArray(0);
		glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
		glDisableVertexAttribArray(0);
		glUseProgram(static_cast<GLuint>(previousProgram));
	}
	glDeleteProgram(program);
	glDeleteShader(vertex);
	glDeleteShader(fragment);
	return linked != 0;
}

std::string BytesOf(const std::vector<uint8_t>& bytes) {
	// The iterator range keeps zero bytes, where a C string would stop.
	return std::string(bytes.begin(), bytes.end());
}
