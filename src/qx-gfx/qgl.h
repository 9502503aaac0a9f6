#ifndef QGL_H
#define QGL_H

#include <cstddef>
#include <cstdint>

// The engine's only door to OpenGL ES 2.0. Everything above this layer
// speaks the engine's own numbering of GL values (scripts read these numbers
// through class constants, so they never change); the wrappers turn them into
// GL values at the last moment. A number outside the numbering is reported
// and the call that carries it is refused: it never reaches GL.

typedef uint32_t QGLEnum;

enum : QGLEnum {
	// blend factors
	QGL_DST_ALPHA = 0,
	QGL_DST_COLOR = 1,
	QGL_ONE = 2,
	QGL_ONE_MINUS_DST_ALPHA = 3,
	QGL_ONE_MINUS_DST_COLOR = 4,
	QGL_ONE_MINUS_SRC_ALPHA = 5,
	QGL_ONE_MINUS_SRC_COLOR = 6,
	QGL_SRC_ALPHA = 7,
	QGL_SRC_ALPHA_SATURATE = 8,
	QGL_SRC_COLOR = 9,
	QGL_ZERO = 10,
	// blend equations
	QGL_FUNC_ADD = 11,
	QGL_FUNC_REVERSE_SUBTRACT = 14,
	QGL_FUNC_SUBTRACT = 15,
	// buffer targets and usage hints
	QGL_ARRAY_BUFFER = 16,
	QGL_ELEMENT_ARRAY_BUFFER = 17,
	QGL_DYNAMIC_DRAW = 19,
	QGL_STATIC_DRAW = 22,
	QGL_STREAM_DRAW = 25,
	QGL_MODULATE = 27,
	// cull faces
	QGL_FRONT_AND_BACK = 28,
	QGL_BACK = 29,
	QGL_FRONT = 30,
	// depth functions
	QGL_ALWAYS = 31,
	QGL_EQUAL = 32,
	QGL_LESS = 33,
	QGL_LEQUAL = 34,
	QGL_GEQUAL = 35,
	QGL_GREATER = 36,
	QGL_NEVER = 37,
	QGL_NOTEQUAL = 38,
	// errors: results of qglGetError only
	QGL_ERROR_INVALID_ENUM = 39,
	QGL_ERROR_INVALID_OPERATION = 40,
	QGL_ERROR_INVALID_VALUE = 41,
	QGL_ERROR_NONE = 42,
	QGL_ERROR_OUT_OF_MEMORY = 43,
	QGL_ERROR_STACK_OVERFLOW = 44,
	QGL_ERROR_STACK_UNDERFLOW = 45,
	QGL_ERROR_UNKNOWN = 46,
	// frame-buffer attachments
	QGL_COLOR_ATTACHMENT0 = 47,
	QGL_DEPTH_ATTACHMENT = 48,
	QGL_STENCIL_ATTACHMENT = 49,
	// frame-buffer statuses: results of qglCheckFramebufferStatus only
	QGL_FRAMEBUFFER_STATUS_COMPLETE = 50,
	QGL_FRAMEBUFFER_STATUS_INCOMPLETE_ATTACHMENT = 51,
	QGL_FRAMEBUFFER_STATUS_INCOMPLETE_MISSING_ATTACHMENT = 52,
	QGL_FRAMEBUFFER_STATUS_INCOMPLETE_DRAW_BUFFER = 53,
	QGL_FRAMEBUFFER_STATUS_INCOMPLETE_READ_BUFFER = 54,
	QGL_FRAMEBUFFER_STATUS_UNSUPPORTED = 55,
	QGL_FRAMEBUFFER_STATUS_INCOMPLETE_MULTISAMPLE = 56,
	QGL_FRAMEBUFFER_STATUS_INCOMPLETE_LAYER_TARGETS_ARB = 57,
	QGL_FRAMEBUFFER_STATUS_INCOMPLETE_LAYER_COUNT_ARB = 58,
	QGL_FRAMEBUFFER_STATUS_INCOMPLETE_DIMENSIONS = 59,
	QGL_FRAMEBUFFER_STATUS_INCOMPLETE_FORMATS = 60,
	QGL_FRAMEBUFFER = 63,
	QGL_TEXTURE = 67,
	// capabilities for enable and disable
	QGL_BLEND = 68,
	QGL_COLOR_ARRAY = 69,
	QGL_CULL_FACE = 70,
	QGL_DEPTH_TEST = 71,
	QGL_NORMAL_ARRAY = 72,
	QGL_SCISSOR_TEST = 73,
	QGL_TEXTURE_2D = 74,
	QGL_TEXTURE_COORD_ARRAY = 75,
	QGL_VERTEX_ARRAY = 76,
	// pixel formats
	QGL_ALPHA = 77,
	QGL_LUMINANCE = 78,
	QGL_LUMINANCE_ALPHA = 79,
	QGL_RGB = 82,
	QGL_RGB5_A1 = 84,
	QGL_RGBA = 88,
	QGL_RGBA4 = 89,
	QGL_RGBA8 = 90,
	QGL_BGRA = 91,
	QGL_DEPTH_COMPONENT16 = 92,
	QGL_STENCIL_INDEX8 = 93,
	// pixel types and compressed formats
	QGL_PIXEL_TYPE_BYTE = 94,
	QGL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG = 95,
	QGL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG = 96,
	QGL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG = 97,
	QGL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG = 98,
	QGL_PIXEL_TYPE_FLOAT = 99,
	QGL_PIXEL_TYPE_INT = 100,
	QGL_PIXEL_TYPE_SHORT = 101,
	QGL_PIXEL_TYPE_UNSIGNED_BYTE = 102,
	QGL_PIXEL_TYPE_UNSIGNED_INT = 105,
	QGL_PIXEL_TYPE_UNSIGNED_SHORT = 110,
	QGL_UNSIGNED_SHORT_5_6_5 = 111,
	QGL_UNSIGNED_SHORT_4_4_4_4 = 113,
	QGL_UNSIGNED_SHORT_4_4_4_4_REV = 114,
	QGL_UNSIGNED_SHORT_1_5_5_5_REV = 115,
	QGL_UNSIGNED_SHORT_5_5_5_1 = 116,
	// primitive types
	QGL_LINE_LOOP = 117,
	QGL_LINE_STRIP = 118,
	QGL_LINES = 119,
	QGL_POINTS = 120,
	QGL_TRIANGLE_FAN = 121,
	QGL_TRIANGLE_STRIP = 122,
	QGL_TRIANGLES = 123,
	// program parameters
	QGL_ACTIVE_ATTRIBUTES = 124,
	QGL_ACTIVE_ATTRIBUTE_MAX_LENGTH = 125,
	QGL_ACTIVE_UNIFORMS = 126,
	QGL_ACTIVE_UNIFORM_MAX_LENGTH = 127,
	QGL_ATTACHED_SHADERS = 128,
	QGL_PROGRAM_DELETE_STATUS = 129,
	QGL_PROGRAM_INFO_LOG_LENGTH = 130,
	QGL_LINK_STATUS = 131,
	QGL_VALIDATE_STATUS = 132,
	// texture filters
	QGL_LINEAR = 133,
	QGL_LINEAR_MIPMAP_LINEAR = 134,
	QGL_LINEAR_MIPMAP_NEAREST = 135,
	QGL_NEAREST = 136,
	QGL_NEAREST_MIPMAP_LINEAR = 137,
	QGL_NEAREST_MIPMAP_NEAREST = 138,
	// shader parameters and types
	QGL_COMPILE_STATUS = 139,
	QGL_SHADER_DELETE_STATUS = 140,
	QGL_SHADER_INFO_LOG_LENGTH = 141,
	QGL_SHADER_SOURCE_LENGTH = 142,
	QGL_SHADER_TYPE = 143,
	QGL_FRAGMENT_SHADER = 146,
	QGL_VERTEX_SHADER = 148,
	// strings
	QGL_VENDOR = 149,
	QGL_VERSION = 150,
	QGL_RENDERER = 151,
	QGL_SHADING_LANGUAGE_VERSION = 152,
	// texture parameters
	QGL_TEXTURE_MAG_FILTER = 158,
	QGL_TEXTURE_MIN_FILTER = 159,
	QGL_TEXTURE_WRAP_S = 168,
	QGL_TEXTURE_WRAP_T = 169,
	// component types
	QGL_BYTE = 170,
	QGL_FLOAT = 172,
	QGL_INT = 173,
	QGL_SHORT = 174,
	QGL_UNSIGNED_BYTE = 175,
	QGL_UNSIGNED_INT = 176,
	QGL_UNSIGNED_SHORT = 177,
	// wrap modes
	QGL_CLAMP_TO_EDGE = 178,
	QGL_REPEAT = 179,

	QGL_TOTAL_ENUMS = 180,
};

// flags of qglClear
enum : uint32_t {
	QGL_CLEAR_COLOR_BUFFER_BIT = 1,
	QGL_CLEAR_DEPTH_BUFFER_BIT = 2,
	QGL_CLEAR_STENCIL_BUFFER_BIT = 4,
};

// capability ids of qglQueryCap
enum : uint32_t {
	QGL_CAPS_SUPPORTS_FRAMEBUFFER = 0,
	QGL_CAPS_IS_PROGRAMMABLE = 1,
	QGL_CAPS_MAX_TEXTURE_SIZE = 2,
	QGL_CAPS_MAX_TEXTURE_UNITS = 3,
};

// No GL device takes a texture side past this (QGL_CAPS_MAX_TEXTURE_SIZE
// of the largest is 32768); sizes files declare are held to it before
// anything is allocated, context or not.
const uint32_t QGL_LARGEST_TEXTURE_SIDE = 32768;

// What _remapEnum answers for a number that has no GL value.
const uint32_t QGL_NO_GL_VALUE = 0xFFFFFFFF;
// What qglMapFromGLEnum answers for a GL value it does not know.
const uint32_t QGL_NO_ENUM = 0xFFFFFFFF;

uint32_t _remapEnum(uint32_t qglEnum);
uint32_t qglMapFromGLEnum(uint32_t glEnum);

// Needs the context current. Capabilities the context lacks read as absent
// (false or 0), whatever the engine's original platform had.
void qglDetectCaps();
// The major version qglDetectCaps reads from a GL_VERSION string ("OpenGL ES
// 2.0 ..." gives 2, "OpenGL ES-CM 1.1" gives 1); 0 when it cannot read one.
uint32_t qglMajorVersionOf(const char* versionString);
uint32_t qglQueryCap(uint32_t capability);
// Whether the current context offers a GL extension (exact name).
bool qglHasExtension(const char* name);

uint32_t qglGetError();
const char* qglErrorName(uint32_t error);
// "" when GL has no string for the name.
const char* qglGetString(uint32_t name);

void qglClear(uint32_t flags);
void qglClearColor(float r, float g, float b, float a);

void qglEnable(uint32_t capability);
void qglDisable(uint32_t capability);
void qglBlendFunc(uint32_t source, uint32_t destination);
void qglCullFace(uint32_t face);
void qglDepthFunc(uint32_t function);
void qglDepthMask(bool flag);
void qglLineWidth(float width);
void qglScissor(int x, int y, int width, int height);
void qglViewport(int x, int y, int width, int height);

void qglDrawArrays(uint32_t primitive, int first, int count);
void qglDrawElements(uint32_t primitive, int count, uint32_t indexType, const void* offset);
void qglReadPixels(int x, int y, int width, int height, void* data);

void qglVertexAttribPointer(uint32_t index, int size, uint32_t type, bool normalized, int stride, const void* pointer);
void qglEnableVertexAttribArray(uint32_t index);
void qglDisableVertexAttribArray(uint32_t index);

uint32_t qglCreateShader(uint32_t type);
void qglShaderSource(uint32_t shader, int count, const char* const* strings, const int* lengths);
void qglCompileShader(uint32_t shader);
void qglGetShaderiv(uint32_t shader, uint32_t parameter, int* out);
void qglGetShaderInfoLog(uint32_t shader, int maxLength, int* outLength, char* text);
uint32_t qglCreateProgram();
void qglAttachShader(uint32_t program, uint32_t shader);
void qglBindAttribLocation(uint32_t program, uint32_t index, const char* name);
void qglLinkProgram(uint32_t program);
void qglGetProgramiv(uint32_t program, uint32_t parameter, int* out);
void qglGetProgramInfoLog(uint32_t program, int maxLength, int* outLength, char* text);
int qglGetUniformLocation(uint32_t program, const char* name);
void qglUseProgram(uint32_t program);

void qglUniform1f(int location, float value);
void qglUniform1i(int location, int value);
void qglUniform4fv(int location, int count, const float* values);
void qglUniformMatrix4fv(int location, int count, bool transpose, const float* values);

uint32_t qglCreateTexture();
void qglActiveTexture(uint32_t unit);
void qglBindTexture(uint32_t texture);
void qglTexParameteri(uint32_t name, uint32_t value);
void qglTexImage2D(int level, uint32_t internalFormat, int width, int height, uint32_t format, uint32_t type, const void* data);
void qglTexSubImage2D(int level, int xOffset, int yOffset, int width, int height, uint32_t format, uint32_t type, const void* data);
void qglCompressedTexImage2D(int level, uint32_t internalFormat, int width, int height, int imageSize, const void* data);

uint32_t qglCreateFramebuffer();
uint32_t qglCreateRenderbuffer();
void qglBindFramebuffer(uint32_t target, uint32_t framebuffer);
void qglBindRenderbuffer(uint32_t renderbuffer);
void qglRenderbufferStorage(uint32_t internalFormat, int width, int height);
void qglFramebufferRenderbuffer(uint32_t target, uint32_t attachment, uint32_t renderbuffer);
void qglFramebufferTexture2D(uint32_t target, uint32_t attachment, uint32_t texture, int level);
// QGL_NO_ENUM for a refused target or a status outside the numbering.
uint32_t qglCheckFramebufferStatus(uint32_t target);

uint32_t qglCreateBuffer();
void qglBindBuffer(uint32_t target, uint32_t buffer);
void qglBufferData(uint32_t target, int size, const void* data, uint32_t usage);
void qglBufferSubData(uint32_t target, int offset, int size, const void* data);

void qglDeleteBuffer(uint32_t buffer);
void qglDeleteFramebuffer(uint32_t framebuffer);
void qglDeleteRenderbuffer(uint32_t renderbuffer);
void qglDeleteTexture(uint32_t texture);
void qglDeleteProgram(uint32_t program);
void qglDeleteShader(uint32_t shader);

// Test seam: an observer sees every call that reaches GL, by wrapper name,
// with its arguments as the engine passed them (engine numbers, not GL
// values; pointers as addresses). Refused calls are not seen.
class QGLCallObserver {
public:
	virtual void OnQGLCall(const char* function, const double* args, size_t count) = 0;
	virtual ~QGLCallObserver() {}
};

// Null removes the observer. One at a time, main thread only.
void qglSetCallObserver(QGLCallObserver* observer);

#endif
