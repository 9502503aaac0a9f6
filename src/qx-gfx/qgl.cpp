/*
 * Forwards the engine's graphics calls to OpenGL ES 2, translating between the engine's own enum
 * numbers and the GL constants. A call that takes engine enums first remaps them through a table
 * built at start-up; if one has no GL value, the call prints a message and GL is not touched.
 * Otherwise the observer, if one is set, is told the engine-side arguments, and then GL is called.
 * Answers from GL travel the other way, through a short reverse list or a switch. The capabilities
 * are a snapshot: they read as zero until qglDetectCaps has run with a GL context current.
 */
#include "qx-gfx/qgl.h"

#include "qx-vfs/QXLogOut.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// The fixed-function names of the engine's numbering, which ES 2 headers lack.
const uint32_t kGLModulate = 0x2100;
const uint32_t kGLColorArray = 0x8076;
const uint32_t kGLNormalArray = 0x8075;
const uint32_t kGLTextureCoordArray = 0x8078;
const uint32_t kGLVertexArray = 0x8074;
const uint32_t kGLTexture = 0x1702;

// One row of either table below. In kEnumPairs the engine number serves as an array index, so it
// must be below QGL_TOTAL_ENUMS; in kReversePairs the GL number is the search key.
struct QGLEnumPair {
	uint32_t mEngine;
	uint32_t mGL;
};

// Errors and frame-buffer statuses are absent on purpose: GL hands them to
// us, we never hand them to GL.
const QGLEnumPair kEnumPairs[] = {
	{QGL_DST_ALPHA, GL_DST_ALPHA},
	{QGL_DST_COLOR, GL_DST_COLOR},
	{QGL_ONE, GL_ONE},
	{QGL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA},
	{QGL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_DST_COLOR},
	{QGL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
	{QGL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR},
	{QGL_SRC_ALPHA, GL_SRC_ALPHA},
	{QGL_SRC_ALPHA_SATURATE, GL_SRC_ALPHA_SATURATE},
	{QGL_SRC_COLOR, GL_SRC_COLOR},
	{QGL_ZERO, GL_ZERO},
	{QGL_FUNC_ADD, GL_FUNC_ADD},
	{QGL_FUNC_REVERSE_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT},
	{QGL_FUNC_SUBTRACT, GL_FUNC_SUBTRACT},
	{QGL_ARRAY_BUFFER, GL_ARRAY_BUFFER},
	{QGL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER},
	{QGL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW},
	{QGL_STATIC_DRAW, GL_STATIC_DRAW},
	{QGL_STREAM_DRAW, GL_STREAM_DRAW},
	{QGL_MODULATE, kGLModulate},
	{QGL_FRONT_AND_BACK, GL_FRONT_AND_BACK},
	{QGL_BACK, GL_BACK},
	{QGL_FRONT, GL_FRONT},
	{QGL_ALWAYS, GL_ALWAYS},
	{QGL_EQUAL, GL_EQUAL},
	{QGL_LESS, GL_LESS},
	{QGL_LEQUAL, GL_LEQUAL},
	{QGL_GEQUAL, GL_GEQUAL},
	{QGL_GREATER, GL_GREATER},
	{QGL_NEVER, GL_NEVER},
	{QGL_NOTEQUAL, GL_NOTEQUAL},
	{QGL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT0},
	{QGL_DEPTH_ATTACHMENT, GL_DEPTH_ATTACHMENT},
	{QGL_STENCIL_ATTACHMENT, GL_STENCIL_ATTACHMENT},
	{QGL_FRAMEBUFFER, GL_FRAMEBUFFER},
	{QGL_TEXTURE, kGLTexture},
	{QGL_BLEND, GL_BLEND},
	{QGL_COLOR_ARRAY, kGLColorArray},
	{QGL_CULL_FACE, GL_CULL_FACE},
	{QGL_DEPTH_TEST, GL_DEPTH_TEST},
	{QGL_NORMAL_ARRAY, kGLNormalArray},
	{QGL_SCISSOR_TEST, GL_SCISSOR_TEST},
	{QGL_TEXTURE_2D, GL_TEXTURE_2D},
	{QGL_TEXTURE_COORD_ARRAY, kGLTextureCoordArray},
	{QGL_VERTEX_ARRAY, kGLVertexArray},
	{QGL_ALPHA, GL_ALPHA},
	{QGL_LUMINANCE, GL_LUMINANCE},
	{QGL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA},
	{QGL_RGB, GL_RGB},
	{QGL_RGB5_A1, GL_RGB5_A1},
	{QGL_RGBA, GL_RGBA},
	{QGL_RGBA4, GL_RGBA4},
	{QGL_RGBA8, GL_RGBA8_OES},
	{QGL_BGRA, GL_BGRA_EXT},
	{QGL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT16},
	{QGL_STENCIL_INDEX8, GL_STENCIL_INDEX8},
	{QGL_PIXEL_TYPE_BYTE, GL_BYTE},
	{QGL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG},
	{QGL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG},
	{QGL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG},
	{QGL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG},
	{QGL_PIXEL_TYPE_FLOAT, GL_FLOAT},
	{QGL_PIXEL_TYPE_INT, GL_INT},
	{QGL_PIXEL_TYPE_SHORT, GL_SHORT},
	{QGL_PIXEL_TYPE_UNSIGNED_BYTE, GL_UNSIGNED_BYTE},
	{QGL_PIXEL_TYPE_UNSIGNED_INT, GL_UNSIGNED_INT},
	{QGL_PIXEL_TYPE_UNSIGNED_SHORT, GL_UNSIGNED_SHORT},
	{QGL_UNSIGNED_SHORT_5_6_5, GL_UNSIGNED_SHORT_5_6_5},
	{QGL_UNSIGNED_SHORT_4_4_4_4, GL_UNSIGNED_SHORT_4_4_4_4},
	{QGL_UNSIGNED_SHORT_4_4_4_4_REV, GL_UNSIGNED_SHORT_4_4_4_4_REV_EXT},
	{QGL_UNSIGNED_SHORT_1_5_5_5_REV, GL_UNSIGNED_SHORT_1_5_5_5_REV_EXT},
	{QGL_UNSIGNED_SHORT_5_5_5_1, GL_UNSIGNED_SHORT_5_5_5_1},
	{QGL_LINE_LOOP, GL_LINE_LOOP},
	{QGL_LINE_STRIP, GL_LINE_STRIP},
	{QGL_LINES, GL_LINES},
	{QGL_POINTS, GL_POINTS},
	{QGL_TRIANGLE_FAN, GL_TRIANGLE_FAN},
	{QGL_TRIANGLE_STRIP, GL_TRIANGLE_STRIP},
	{QGL_TRIANGLES, GL_TRIANGLES},
	{QGL_ACTIVE_ATTRIBUTES, GL_ACTIVE_ATTRIBUTES},
	{QGL_ACTIVE_ATTRIBUTE_MAX_LENGTH, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH},
	{QGL_ACTIVE_UNIFORMS, GL_ACTIVE_UNIFORMS},
	{QGL_ACTIVE_UNIFORM_MAX_LENGTH, GL_ACTIVE_UNIFORM_MAX_LENGTH},
	{QGL_ATTACHED_SHADERS, GL_ATTACHED_SHADERS},
	{QGL_PROGRAM_DELETE_STATUS, GL_DELETE_STATUS},
	{QGL_PROGRAM_INFO_LOG_LENGTH, GL_INFO_LOG_LENGTH},
	{QGL_LINK_STATUS, GL_LINK_STATUS},
	{QGL_VALIDATE_STATUS, GL_VALIDATE_STATUS},
	{QGL_LINEAR, GL_LINEAR},
	{QGL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
	{QGL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST},
	{QGL_NEAREST, GL_NEAREST},
	{QGL_NEAREST_MIPMAP_LINEAR, GL_NEAREST_MIPMAP_LINEAR},
	{QGL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
	{QGL_COMPILE_STATUS, GL_COMPILE_STATUS},
	{QGL_SHADER_DELETE_STATUS, GL_DELETE_STATUS},
	{QGL_SHADER_INFO_LOG_LENGTH, GL_INFO_LOG_LENGTH},
	{QGL_SHADER_SOURCE_LENGTH, GL_SHADER_SOURCE_LENGTH},
	{QGL_SHADER_TYPE, GL_SHADER_TYPE},
	{QGL_FRAGMENT_SHADER, GL_FRAGMENT_SHADER},
	{QGL_VERTEX_SHADER, GL_VERTEX_SHADER},
	{QGL_VENDOR, GL_VENDOR},
	{QGL_VERSION, GL_VERSION},
	{QGL_RENDERER, GL_RENDERER},
	{QGL_SHADING_LANGUAGE_VERSION, GL_SHADING_LANGUAGE_VERSION},
	{QGL_TEXTURE_MAG_FILTER, GL_TEXTURE_MAG_FILTER},
	{QGL_TEXTURE_MIN_FILTER, GL_TEXTURE_MIN_FILTER},
	{QGL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_S},
	{QGL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_T},
	{QGL_BYTE, GL_BYTE},
	{QGL_FLOAT, GL_FLOAT},
	{QGL_INT, GL_INT},
	{QGL_SHORT, GL_SHORT},
	{QGL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE},
	{QGL_UNSIGNED_INT, GL_UNSIGNED_INT},
	{QGL_UNSIGNED_SHORT, GL_UNSIGNED_SHORT},
	{QGL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
	{QGL_REPEAT, GL_REPEAT},
};

// The blend factors particle files store, and the statuses GL answers.
const QGLEnumPair kReversePairs[] = {
	{QGL_ZERO, GL_ZERO},
	{QGL_ONE, GL_ONE},
	{QGL_SRC_COLOR, GL_SRC_COLOR},
	{QGL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR},
	{QGL_SRC_ALPHA, GL_SRC_ALPHA},
	{QGL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
	{QGL_DST_ALPHA, GL_DST_ALPHA},
	{QGL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA},
	{QGL_DST_COLOR, GL_DST_COLOR},
	{QGL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_DST_COLOR},
	{QGL_SRC_ALPHA_SATURATE, GL_SRC_ALPHA_SATURATE},
	{QGL_FRAMEBUFFER_STATUS_COMPLETE, GL_FRAMEBUFFER_COMPLETE},
	{QGL_FRAMEBUFFER_STATUS_INCOMPLETE_ATTACHMENT, GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT},
	{QGL_FRAMEBUFFER_STATUS_INCOMPLETE_MISSING_ATTACHMENT, GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT},
	{QGL_FRAMEBUFFER_STATUS_INCOMPLETE_DIMENSIONS, GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS},
	{QGL_FRAMEBUFFER_STATUS_UNSUPPORTED, GL_FRAMEBUFFER_UNSUPPORTED},
};

// Turns the pair list into an array indexed by engine number, so that a remap costs one bounds
// check and one read, however many pairs there are.
class QGLEnumTable {
public:
	QGLEnumTable() {
		// The gaps need a marker of their own: GL_ZERO and GL_POINTS are both 0, so a table left
		// at zero would make an unlisted number look like a valid one.
		for (uint32_t& value : mGLValues) value = QGL_NO_GL_VALUE;
		// Several engine numbers may share a GL value, as QGL_BYTE and QGL_PIXEL_TYPE_BYTE both
		// give GL_BYTE. An engine number listed twice would keep its last row.
		for (const QGLEnumPair& pair : kEnumPairs) mGLValues[pair.mEngine] = pair.mGL;
	}

	// The bounds check lets callers pass any number: one past the end gets the same answer as a
	// gap in the table.
	uint32_t Remap(uint32_t qglEnum) const { return qglEnum < QGL_TOTAL_ENUMS ? mGLValues[qglEnum] : QGL_NO_GL_VALUE; }

private:
	uint32_t mGLValues[QGL_TOTAL_ENUMS];
};

// Filled by its constructor during static initialization, so static constructors in other source
// files must not count on remapping.
const QGLEnumTable kEnumTable;

// What qglQueryCap answers from. The defaults describe a device that can do nothing, which is what
// callers see before detection.
struct QGLCaps {
	bool mSupportsFramebuffer = false;
	bool mIsProgrammable = false;
	uint32_t mMaxTextureSize = 0;
	uint32_t mMaxTextureUnits = 0;
};

QGLCaps sCaps;
// Borrowed, not owned: whoever sets it must clear it before the observer is destroyed.
QGLCallObserver* sObserver = nullptr;

// Runs before the GL call it describes, so the observer also hears of calls that GL itself then
// rejects, but not of those refused by RemapAll. The argument array is a temporary that dies when
// the calling statement ends; an observer that wants the values later must copy them. A double
// holds every 32-bit integer exactly.
void Note(const char* function, std::initializer_list<double> args) {
	if (sObserver) sObserver->OnQGLCall(function, args.begin(), args.size());
}

// Lets a pointer or buffer offset travel among the numeric arguments. The conversion is exact for
// values up to 2^53.
double Address(const void* pointer) {
	return static_cast<double>(reinterpret_cast<uintptr_t>(pointer));
}

// The GL value of every engine number, or false (reported) when one has none:
// the call is then refused whole.
bool RemapAll(const char* function, std::initializer_list<uint32_t> engineValues, uint32_t* glValues) {
	// The caller's glValues must have room for as many entries as the list has; results land in
	// list order, which is how callers tell gl[0] from gl[1].
	size_t i = 0;
	for (uint32_t engineValue : engineValues) {
		const uint32_t glValue = _remapEnum(engineValue);
		if (glValue == QGL_NO_GL_VALUE) {
			QXLogOut::Print("%s: refused, %u is not a GL value of the engine's numbering\n", function, engineValue);
			// Entries before the bad one have already been written, so after false the output must
			// not be used.
			return false;
		}
		glValues[i++] = glValue;
	}
	return true;
}

GLint GetInteger(GLenum name) {
	// glGetIntegerv leaves its output alone when it fails, so the zero here is the answer in that
	// case.
	GLint value = 0;
	glGetIntegerv(name, &value);
	return value;
}

} // namespace

// Gives QGL_NO_GL_VALUE for a number without a GL counterpart; callers must test for it before
// handing the result to GL.
uint32_t _remapEnum(uint32_t qglEnum) {
	return kEnumTable.Remap(qglEnum);
}

// Searches only the reverse list, because GL reuses small numbers: 1 is both GL_ONE and GL_LINES,
// and here it comes back as QGL_ONE. So only blend factors and framebuffer statuses should be
// passed in; a value not in the list gives QGL_NO_ENUM.
uint32_t qglMapFromGLEnum(uint32_t glEnum) {
	for (const QGLEnumPair& pair : kReversePairs) {
		if (pair.mGL == glEnum) return pair.mEngine;
	}
	return QGL_NO_ENUM;
}

// Reads a single digit as the major version. "OpenGL ES 2.0 build 1" is lowered, cut after "opengl
// es" to " 2.0 build 1", then cut after the first blank to "2.0 build 1", giving 2. "OpenGL ES-CM
// 1.1" leaves "-cm 1.1", then "1.1", giving 1. A string without the ES prefix is read from its
// start.
uint32_t qglMajorVersionOf(const char* versionString) {
	std::string version = versionString ? versionString : "";
	// The cast to unsigned char matters: tolower is undefined for negative values, which a plain
	// char can hold for bytes above 127.
	for (char& c : version) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));

	const char* const es = "opengl es";
	const size_t esAt = version.find(es);
	if (esAt != std::string::npos) {
		version.erase(0, esAt + strlen(es));
		// Skipping to the blank also drops a profile suffix stuck to the prefix, such as "-CM". If
		// there is no blank, the text is left as it is and the digit test below decides.
		const size_t blank = version.find(' ');
		if (blank != std::string::npos) version.erase(0, blank + 1);
	}
	// Three characters are the shortest "digit, dot, digit" form. The length test comes first so
	// that version[0] is not examined in an empty string.
	if (version.size() < 3 || !isdigit(static_cast<unsigned char>(version[0]))) return 0;
	return static_cast<uint32_t>(version[0] - '0');
}

// Needs a current GL context, since it asks the driver. Run it again after changing to a context
// with other limits; qglQueryCap does not refresh anything by itself.
void qglDetectCaps() {
	const GLubyte* version = glGetString(GL_VERSION);
	// A version we cannot read counts as 0: no shaders, no texture units.
	const uint32_t major = qglMajorVersionOf(reinterpret_cast<const char*>(version));

	sCaps.mIsProgrammable = major >= 2;
	// Set without asking the driver: framebuffer objects are part of core ES 2.
	sCaps.mSupportsFramebuffer = true;
	// The limit on fragment-shader texture units exists only from version 2 on, so older contexts
	// are not asked and report 0.
	sCaps.mMaxTextureUnits = major >= 2 ? static_cast<uint32_t>(GetInteger(GL_MAX_TEXTURE_IMAGE_UNITS)) : 0;
	const GLint maxSize = GetInteger(GL_MAX_TEXTURE_SIZE);
	// The sign is checked before the cast, because a negative GLint would turn into a huge
	// unsigned size.
	sCaps.mMaxTextureSize = maxSize > 0 ? static_cast<uint32_t>(maxSize) : 0;
}

// Answers from the stored snapshot without calling GL. An unknown capability gives 0, the same as
// an unsupported one.
uint32_t qglQueryCap(uint32_t capability) {
	switch (capability) {
		case QGL_CAPS_SUPPORTS_FRAMEBUFFER: return sCaps.mSupportsFramebuffer ? 1 : 0;
		case QGL_CAPS_IS_PROGRAMMABLE: return sCaps.mIsProgrammable ? 1 : 0;
		case QGL_CAPS_MAX_TEXTURE_SIZE: return sCaps.mMaxTextureSize;
		case QGL_CAPS_MAX_TEXTURE_UNITS: return sCaps.mMaxTextureUnits;
		default: return 0;
	}
}

// Looks for the name as a whole word in GL's blank-separated list. A bare strstr would find
// "GL_EXT_texture" inside "GL_EXT_texture_storage"; here the '_' after the match fails the end
// test and the search goes on one character later.
bool qglHasExtension(const char* name) {
	const GLubyte* raw = glGetString(GL_EXTENSIONS);
	// An empty name has to be turned away here, because strstr would match it at every position. A
	// null list is what glGetString gives when it fails.
	if (!raw || !name || !*name) return false;
	const char* extensions = reinterpret_cast<const char*>(raw);
	const size_t length = strlen(name);
	for (const char* at = strstr(extensions, name); at; at = strstr(at + 1, name)) {
		// The comparison with the start of the list must come first: it keeps at[-1] from reading
		// in front of the string.
		const bool startsWord = at == extensions || at[-1] == ' ';
		const bool endsWord = at[length] == ' ' || at[length] == '\0';
		if (startsWord && endsWord) return true;
	}
	return false;
}

// Reading an error also clears it in GL, so a second call reports the next pending error or
// QGL_ERROR_NONE. Codes without a case here, such as GL_INVALID_FRAMEBUFFER_OPERATION, come back
// as QGL_ERROR_UNKNOWN.
uint32_t qglGetError() {
	switch (glGetError()) {
		case GL_NO_ERROR: return QGL_ERROR_NONE;
		case GL_INVALID_ENUM: return QGL_ERROR_INVALID_ENUM;
		case GL_INVALID_VALUE: return QGL_ERROR_INVALID_VALUE;
		case GL_INVALID_OPERATION: return QGL_ERROR_INVALID_OPERATION;
		case GL_OUT_OF_MEMORY: return QGL_ERROR_OUT_OF_MEMORY;
		default: return QGL_ERROR_UNKNOWN;
	}
}

// Returns string literals, which must not be freed. Numbers without a case, QGL_ERROR_UNKNOWN
// among them, give an empty string.
const char* qglErrorName(uint32_t error) {
	switch (error) {
		case QGL_ERROR_INVALID_ENUM: return "QGL_ERROR_INVALID_ENUM";
		case QGL_ERROR_INVALID_OPERATION: return "QGL_ERROR_INVALID_OPERATION";
		case QGL_ERROR_INVALID_VALUE: return "QGL_ERROR_INVALID_VALUE";
		case QGL_ERROR_NONE: return "QGL_ERROR_NONE";
		case QGL_ERROR_OUT_OF_MEMORY: return "QGL_ERROR_OUT_OF_MEMORY";
		case QGL_ERROR_STACK_OVERFLOW: return "QGL_ERROR_STACK_OVERFLOW";
		case QGL_ERROR_STACK_UNDERFLOW: return "QGL_ERROR_STACK_UNDERFLOW";
		default: return "";
	}
}

// The result is not null: a refused name and a failed query both give "". Otherwise the text
// belongs to GL, so callers must not free it.
const char* qglGetString(uint32_t name) {
	uint32_t glName;
	if (!RemapAll("qglGetString", {name}, &glName)) return "";
	const GLubyte* text = glGetString(glName);
	return text ? reinterpret_cast<const char*>(text) : "";
}

// Translates the flags bit by bit, so the engine's bit positions need not match GL's. Bits it does
// not know are dropped from the mask, though the observer still receives the flags as passed.
void qglClear(uint32_t flags) {
	GLbitfield mask = 0;
	if (flags & QGL_CLEAR_COLOR_BUFFER_BIT) mask |= GL_COLOR_BUFFER_BIT;
	if (flags & QGL_CLEAR_DEPTH_BUFFER_BIT) mask |= GL_DEPTH_BUFFER_BIT;
	if (flags & QGL_CLEAR_STENCIL_BUFFER_BIT) mask |= GL_STENCIL_BUFFER_BIT;
	Note("qglClear", {static_cast<double>(flags)});
	glClear(mask);
}

void qglClearColor(float r, float g, float b, float a) {
	Note("qglClearColor", {r, g, b, a});
	glClearColor(r, g, b, a);
}

// The fixed-function numbers in the table, such as QGL_TEXTURE_COORD_ARRAY, do have a GL value and
// pass the remap; an ES 2 context then answers them with GL_INVALID_ENUM.
void qglEnable(uint32_t capability) {
	uint32_t gl;
	if (!RemapAll("qglEnable", {capability}, &gl)) return;
	Note("qglEnable", {static_cast<double>(capability)});
	glEnable(gl);
}

void qglDisable(uint32_t capability) {
	uint32_t gl;
	if (!RemapAll("qglDisable", {capability}, &gl)) return;
	Note("qglDisable", {static_cast<double>(capability)});
	glDisable(gl);
}

void qglBlendFunc(uint32_t source, uint32_t destination) {
	uint32_t gl[2];
	if (!RemapAll("qglBlendFunc", {source, destination}, gl)) return;
	Note("qglBlendFunc", {static_cast<double>(source), static_cast<double>(destination)});
	glBlendFunc(gl[0], gl[1]);
}

void qglCullFace(uint32_t face) {
	uint32_t gl;
	if (!RemapAll("qglCullFace", {face}, &gl)) return;
	Note("qglCullFace", {static_cast<double>(face)});
	glCullFace(gl);
}

void qglDepthFunc(uint32_t function) {
	uint32_t gl;
	if (!RemapAll("qglDepthFunc", {function}, &gl)) return;
	Note("qglDepthFunc", {static_cast<double>(function)});
	glDepthFunc(gl);
}

// The mask also governs clearing: while it is false, qglClear leaves the depth buffer unchanged
// even with the depth bit set.
void qglDepthMask(bool flag) {
	Note("qglDepthMask", {flag ? 1.0 : 0.0});
	glDepthMask(flag ? GL_TRUE : GL_FALSE);
}

void qglLineWidth(float width) {
	Note("qglLineWidth", {width});
	glLineWidth(width);
}

// The rectangle counts from the lower left corner and has an effect only while QGL_SCISSOR_TEST is
// enabled. It then limits clears as well as drawing.
void qglScissor(int x, int y, int width, int height) {
	Note("qglScissor", {static_cast<double>(x), static_cast<double>(y), static_cast<double>(width), static_cast<double>(height)});
	glScissor(x, y, width, height);
}

void qglViewport(int x, int y, int width, int height) {
	Note("qglViewport", {static_cast<double>(x), static_cast<double>(y), static_cast<double>(width), static_cast<double>(height)});
	glViewport(x, y, width, height);
}

void qglDrawArrays(uint32_t primitive, int first, int count) {
	uint32_t gl;
	if (!RemapAll("qglDrawArrays", {primitive}, &gl)) return;
	Note("qglDrawArrays", {static_cast<double>(primitive), static_cast<double>(first), static_cast<double>(count)});
	glDrawArrays(gl, first, count);
}

// With a buffer bound to QGL_ELEMENT_ARRAY_BUFFER, offset is a byte position inside that buffer;
// with none bound, it is the address of the indices in client memory.
void qglDrawElements(uint32_t primitive, int count, uint32_t indexType, const void* offset) {
	uint32_t gl[2];
	if (!RemapAll("qglDrawElements", {primitive, indexType}, gl)) return;
	Note("qglDrawElements", {static_cast<double>(primitive), static_cast<double>(count), static_cast<double>(indexType), Address(offset)});
	glDrawElements(gl[0], count, gl[1], offset);
}

// The format is fixed at four bytes per pixel, so data must hold width * height * 4 bytes: 24 for
// a 3 by 2 area. Rows are then multiples of 4 and need no padding at GL's default pack alignment.
void qglReadPixels(int x, int y, int width, int height, void* data) {
	Note("qglReadPixels", {static_cast<double>(x), static_cast<double>(y), static_cast<double>(width), static_cast<double>(height)});
	glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, data);
}

// The pointer is a byte offset when a buffer is bound to QGL_ARRAY_BUFFER at the time of this
// call, otherwise a client address. A stride of 0 means tightly packed elements.
void qglVertexAttribPointer(uint32_t index, int size, uint32_t type, bool normalized, int stride, const void* pointer) {
	uint32_t gl;
	if (!RemapAll("qglVertexAttribPointer", {type}, &gl)) return;
	Note("qglVertexAttribPointer", {static_cast<double>(index), static_cast<double>(size), static_cast<double>(type),
		normalized ? 1.0 : 0.0, static_cast<double>(stride), Address(pointer)});
	glVertexAttribPointer(index, size, gl, normalized ? GL_TRUE : GL_FALSE, stride, pointer);
}

void qglEnableVertexAttribArray(uint32_t index) {
	Note("qglEnableVertexAttribArray", {static_cast<double>(index)});
	glEnableVertexAttribArray(index);
}

void qglDisableVertexAttribArray(uint32_t index) {
	Note("qglDisableVertexAttribArray", {static_cast<double>(index)});
	glDisableVertexAttribArray(index);
}

// A refused type gives 0, which is also GL's own answer when creation fails, so one test covers
// both.
uint32_t qglCreateShader(uint32_t type) {
	uint32_t gl;
	if (!RemapAll("qglCreateShader", {type}, &gl)) return 0;
	Note("qglCreateShader", {static_cast<double>(type)});
	return glCreateShader(gl);
}

// With null lengths, each string must end in a null character. GL copies the text, so the strings
// may be freed after the call.
void qglShaderSource(uint32_t shader, int count, const char* const* strings, const int* lengths) {
	Note("qglShaderSource", {static_cast<double>(shader), static_cast<double>(count)});
	glShaderSource(shader, count, strings, lengths);
}

void qglCompileShader(uint32_t shader) {
	Note("qglCompileShader", {static_cast<double>(shader)});
	glCompileShader(shader);
}

// When the parameter is refused, out is not written; initialize it before calling.
void qglGetShaderiv(uint32_t shader, uint32_t parameter, int* out) {
	uint32_t gl;
	if (!RemapAll("qglGetShaderiv", {parameter}, &gl)) return;
	Note("qglGetShaderiv", {static_cast<double>(shader), static_cast<double>(parameter)});
	glGetShaderiv(shader, gl, out);
}

// The limit maxLength includes the terminating null, while the length written to outLength does
// not. A null outLength is allowed.
void qglGetShaderInfoLog(uint32_t shader, int maxLength, int* outLength, char* text) {
	Note("qglGetShaderInfoLog", {static_cast<double>(shader), static_cast<double>(maxLength)});
	glGetShaderInfoLog(shader, maxLength, outLength, text);
}

uint32_t qglCreateProgram() {
	Note("qglCreateProgram", {});
	return glCreateProgram();
}

void qglAttachShader(uint32_t program, uint32_t shader) {
	Note("qglAttachShader", {static_cast<double>(program), static_cast<double>(shader)});
	glAttachShader(program, shader);
}

// Takes effect at the next qglLinkProgram; binding after the link leaves the linked program as it
// was. The observer takes only numbers, so the name is not passed on.
void qglBindAttribLocation(uint32_t program, uint32_t index, const char* name) {
	Note("qglBindAttribLocation", {static_cast<double>(program), static_cast<double>(index)});
	glBindAttribLocation(program, index, name);
}

// Nothing is returned, so success has to be read with qglGetProgramiv and QGL_LINK_STATUS.
void qglLinkProgram(uint32_t program) {
	Note("qglLinkProgram", {static_cast<double>(program)});
	glLinkProgram(program);
}

void qglGetProgramiv(uint32_t program, uint32_t parameter, int* out) {
	uint32_t gl;
	if (!RemapAll("qglGetProgramiv", {parameter}, &gl)) return;
	Note("qglGetProgramiv", {static_cast<double>(program), static_cast<double>(parameter)});
	glGetProgramiv(program, gl, out);
}

void qglGetProgramInfoLog(uint32_t program, int maxLength, int* outLength, char* text) {
	Note("qglGetProgramInfoLog", {static_cast<double>(program), static_cast<double>(maxLength)});
	glGetProgramInfoLog(program, maxLength, outLength, text);
}

// Needs a successfully linked program. The result is -1 for a name that is not an active uniform,
// and GL silently ignores uniform calls on location -1. Linking again can change locations.
int qglGetUniformLocation(uint32_t program, const char* name) {
	Note("qglGetUniformLocation", {static_cast<double>(program)});
	return glGetUniformLocation(program, name);
}

void qglUseProgram(uint32_t program) {
	Note("qglUseProgram", {static_cast<double>(program)});
	glUseProgram(program);
}

// Like the other uniform setters, writes to the program last chosen with qglUseProgram, so that
// call has to come first.
void qglUniform1f(int location, float value) {
	Note("qglUniform1f", {static_cast<double>(location), value});
	glUniform1f(location, value);
}

void qglUniform1i(int location, int value) {
	Note("qglUniform1i", {static_cast<double>(location), static_cast<double>(value)});
	glUniform1i(location, value);
}

// The count is in vectors, not floats: values must hold 4 * count floats.
void qglUniform4fv(int location, int count, const float* values) {
	Note("qglUniform4fv", {static_cast<double>(location), static_cast<double>(count)});
	glUniform4fv(location, count, values);
}

// Reads 16 * count floats. ES 2 accepts only false for transpose and reports GL_INVALID_VALUE
// otherwise, so matrices must arrive in column-major order.
void qglUniformMatrix4fv(int location, int count, bool transpose, const float* values) {
	Note("qglUniformMatrix4fv", {static_cast<double>(location), static_cast<double>(count), transpose ? 1.0 : 0.0});
	glUniformMatrix4fv(location, count, transpose ? GL_TRUE : GL_FALSE, values);
}

uint32_t qglCreateTexture() {
	// Starts at 0, the name GL does not give out, so a failed generation is recognizable.
	GLuint texture = 0;
	Note("qglCreateTexture", {});
	glGenTextures(1, &texture);
	return texture;
}

void qglActiveTexture(uint32_t unit) {
	Note("qglActiveTexture", {static_cast<double>(unit)});
	// Units count from 0 and the GL constants are consecutive: unit 3 becomes GL_TEXTURE3.
	glActiveTexture(GL_TEXTURE0 + unit);
}

void qglBindTexture(uint32_t texture) {
	Note("qglBindTexture", {static_cast<double>(texture)});
	glBindTexture(GL_TEXTURE_2D, texture);
}

// Applies to the texture bound on the active unit. Both arguments go through the enum table, so
// value must be an engine number such as QGL_LINEAR, not a raw GL constant or a plain integer.
void qglTexParameteri(uint32_t name, uint32_t value) {
	uint32_t gl[2];
	if (!RemapAll("qglTexParameteri", {name, value}, gl)) return;
	Note("qglTexParameteri", {static_cast<double>(name), static_cast<double>(value)});
	glTexParameteri(GL_TEXTURE_2D, gl[0], static_cast<GLint>(gl[1]));
}

void qglTexImage2D(int level, uint32_t internalFormat, int width, int height, uint32_t format, uint32_t type, const void* data) {
	uint32_t gl[3];
	if (!RemapAll("qglTexImage2D", {internalFormat, format, type}, gl)) return;
	Note("qglTexImage2D", {static_cast<double>(level), static_cast<double>(internalFormat), static_cast<double>(width),
		static_cast<double>(height), static_cast<double>(format), static_cast<double>(type)});
	// GL assumes by default that rows start on 4-byte boundaries. An RGB image 3 pixels wide has
	// 9-byte rows, which GL would then step through 12 bytes at a time, skewing the picture and
	// reading past the end. The setting stays at 1 afterwards.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(gl[0]), width, height, 0, gl[1], gl[2], data);
}

void qglTexSubImage2D(int level, int xOffset, int yOffset, int width, int height, uint32_t format, uint32_t type, const void* data) {
	uint32_t gl[2];
	if (!RemapAll("qglTexSubImage2D", {format, type}, gl)) return;
	Note("qglTexSubImage2D", {static_cast<double>(level), static_cast<double>(xOffset), static_cast<double>(yOffset),
		static_cast<double>(width), static_cast<double>(height), static_cast<double>(format), static_cast<double>(type)});
	// Set again here rather than relying on an earlier upload, since this is context-wide state
	// that other code may change.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexSubImage2D(GL_TEXTURE_2D, level, xOffset, yOffset, width, height, gl[0], gl[1], data);
}

// The caller supplies imageSize, which must be exactly what the format and dimensions call for, or
// GL rejects the upload.
void qglCompressedTexImage2D(int level, uint32_t internalFormat, int width, int height, int imageSize, const void* data) {
	uint32_t gl;
	if (!RemapAll("qglCompressedTexImage2D", {internalFormat}, &gl)) return;
	Note("qglCompressedTexImage2D", {static_cast<double>(level), static_cast<double>(internalFormat), static_cast<double>(width),
		static_cast<double>(height), static_cast<double>(imageSize)});
	glCompressedTexImage2D(GL_TEXTURE_2D, level, gl, width, height, 0, imageSize, data);
}

uint32_t qglCreateFramebuffer() {
	GLuint framebuffer = 0;
	Note("qglCreateFramebuffer", {});
	glGenFramebuffers(1, &framebuffer);
	return framebuffer;
}

uint32_t qglCreateRenderbuffer() {
	GLuint renderbuffer = 0;
	Note("qglCreateRenderbuffer", {});
	glGenRenderbuffers(1, &renderbuffer);
	return renderbuffer;
}

// Framebuffer 0 is the one provided by the window system.
void qglBindFramebuffer(uint32_t target, uint32_t framebuffer) {
	uint32_t gl;
	if (!RemapAll("qglBindFramebuffer", {target}, &gl)) return;
	Note("qglBindFramebuffer", {static_cast<double>(target), static_cast<double>(framebuffer)});
	glBindFramebuffer(gl, framebuffer);
}

void qglBindRenderbuffer(uint32_t renderbuffer) {
	Note("qglBindRenderbuffer", {static_cast<double>(renderbuffer)});
	glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
}

// Acts on the renderbuffer last bound with qglBindRenderbuffer; any previous contents are lost.
void qglRenderbufferStorage(uint32_t internalFormat, int width, int height) {
	uint32_t gl;
	if (!RemapAll("qglRenderbufferStorage", {internalFormat}, &gl)) return;
	Note("qglRenderbufferStorage", {static_cast<double>(internalFormat), static_cast<double>(width), static_cast<double>(height)});
	glRenderbufferStorage(GL_RENDERBUFFER, gl, width, height);
}

// Attaches to the framebuffer currently bound to target, not to one named in the call.
// Renderbuffer 0 detaches.
void qglFramebufferRenderbuffer(uint32_t target, uint32_t attachment, uint32_t renderbuffer) {
	uint32_t gl[2];
	if (!RemapAll("qglFramebufferRenderbuffer", {target, attachment}, gl)) return;
	Note("qglFramebufferRenderbuffer", {static_cast<double>(target), static_cast<double>(attachment), static_cast<double>(renderbuffer)});
	glFramebufferRenderbuffer(gl[0], gl[1], GL_RENDERBUFFER, renderbuffer);
}

void qglFramebufferTexture2D(uint32_t target, uint32_t attachment, uint32_t texture, int level) {
	uint32_t gl[2];
	if (!RemapAll("qglFramebufferTexture2D", {target, attachment}, gl)) return;
	Note("qglFramebufferTexture2D", {static_cast<double>(target), static_cast<double>(attachment), static_cast<double>(texture),
		static_cast<double>(level)});
	glFramebufferTexture2D(gl[0], gl[1], GL_TEXTURE_2D, texture, level);
}

// QGL_NO_ENUM means either that the target was refused or that GL's status is not in the reverse
// list, so compare the result with QGL_FRAMEBUFFER_STATUS_COMPLETE rather than testing for
// particular failures.
uint32_t qglCheckFramebufferStatus(uint32_t target) {
	uint32_t gl;
	if (!RemapAll("qglCheckFramebufferStatus", {target}, &gl)) return QGL_NO_ENUM;
	Note("qglCheckFramebufferStatus", {static_cast<double>(target)});
	return qglMapFromGLEnum(glCheckFramebufferStatus(gl));
}

uint32_t qglCreateBuffer() {
	GLuint buffer = 0;
	Note("qglCreateBuffer", {});
	glGenBuffers(1, &buffer);
	return buffer;
}

void qglBindBuffer(uint32_t target, uint32_t buffer) {
	uint32_t gl;
	if (!RemapAll("qglBindBuffer", {target}, &gl)) return;
	Note("qglBindBuffer", {static_cast<double>(target), static_cast<double>(buffer)});
	glBindBuffer(gl, buffer);
}

// Replaces the whole store of the buffer bound to target. Null data reserves size bytes with
// undefined contents, to be filled later by qglBufferSubData.
void qglBufferData(uint32_t target, int size, const void* data, uint32_t usage) {
	uint32_t gl[2];
	if (!RemapAll("qglBufferData", {target, usage}, gl)) return;
	Note("qglBufferData", {static_cast<double>(target), static_cast<double>(size), static_cast<double>(usage)});
	glBufferData(gl[0], size, data, gl[1]);
}

// Overwrites part of an existing store without resizing it: offset + size must stay within the
// size given to qglBufferData.
void qglBufferSubData(uint32_t target, int offset, int size, const void* data) {
	uint32_t gl;
	if (!RemapAll("qglBufferSubData", {target}, &gl)) return;
	Note("qglBufferSubData", {static_cast<double>(target), static_cast<double>(offset), static_cast<double>(size)});
	glBufferSubData(gl, offset, size, data);
}

// GL takes an array of names, so the address of the parameter serves as an array of one. As with
// the framebuffer, renderbuffer and texture versions, name 0 is ignored.
void qglDeleteBuffer(uint32_t buffer) {
	Note("qglDeleteBuffer", {static_cast<double>(buffer)});
	glDeleteBuffers(1, &buffer);
}

void qglDeleteFramebuffer(uint32_t framebuffer) {
	Note("qglDeleteFramebuffer", {static_cast<double>(framebuffer)});
	glDeleteFramebuffers(1, &framebuffer);
}

void qglDeleteRenderbuffer(uint32_t renderbuffer) {
	Note("qglDeleteRenderbuffer", {static_cast<double>(renderbuffer)});
	glDeleteRenderbuffers(1, &renderbuffer);
}

void qglDeleteTexture(uint32_t texture) {
	Note("qglDeleteTexture", {static_cast<double>(texture)});
	glDeleteTextures(1, &texture);
}

// A program still in use is only marked; GL frees it once another program takes its place.
void qglDeleteProgram(uint32_t program) {
	Note("qglDeleteProgram", {static_cast<double>(program)});
	glDeleteProgram(program);
}

// A shader still attached to a program lives on until it is detached or that program is deleted,
// so it may be deleted right after linking.
void qglDeleteShader(uint32_t shader) {
	Note("qglDeleteShader", {static_cast<double>(shader)});
	glDeleteShader(shader);
}

// Replaces the previous observer; null turns reporting off. The pointer is stored without a lock,
// so set it on the thread that makes the GL calls.
void qglSetCallObserver(QGLCallObserver* observer) {
	sObserver = observer;
}
