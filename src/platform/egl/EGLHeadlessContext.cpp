/*
 * Builds an off-screen OpenGL ES 2 context in two stages. The first Create finds and initialises
 * the display and picks a config, and later calls reuse both. Every Create then makes a new
 * context and pbuffer and binds them to the calling thread. Failures go through Fail, which
 * records the text behind Error and returns false.
 */
#include "platform/egl/EGLHeadlessContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

namespace {

const char* const kMesaMissing = "Mesa's EGL is missing (Debian packages libegl-mesa0 and libgl1-mesa-dri)";

} // namespace

// The display is never terminated: terminating unloads Mesa's driver, and
// what the driver keeps for the process (state of its draw paths among it)
// would then read as leaked.
EGLHeadlessContext::~EGLHeadlessContext() {
	Destroy();
}

bool EGLHeadlessContext::Create(int width, int height) {
	Destroy();
	mError.clear();

	// Destroy leaves the display and config in place, so making a context again after a loss
	// starts below this block.
	if (!mDisplay) {
		// The surfaceless platform needs no window system: it works in a
		// plain container, where any other platform finds no display.
		auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
		if (!getPlatformDisplay) return Fail("eglGetPlatformDisplayEXT is missing");
		EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
		// without Mesa's EGL vendor and drivers, the loader has no display to give
		if (display == EGL_NO_DISPLAY) return Fail("no surfaceless EGL display", kMesaMissing);
		EGLint major = 0;
		EGLint minor = 0;
		if (!eglInitialize(display, &major, &minor)) return Fail("eglInitialize failed", kMesaMissing);
		// Stored only once initialised: a failure above leaves it null, and the next Create tries
		// the display again.
		mDisplay = display;

		// The colour, depth and stencil sizes are minimums, so the config chosen may have more
		// bits than asked for.
		const EGLint configAttributes[] = {
			EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
			EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
			EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
			EGL_DEPTH_SIZE, 16, EGL_STENCIL_SIZE, 8,
			EGL_NONE,
		};
		EGLConfig config = nullptr;
		EGLint count = 0;
		if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) return Fail("no RGBA8 pbuffer config for OpenGL ES 2");
		mConfig = config;
	}

	EGLDisplay display = static_cast<EGLDisplay>(mDisplay);
	EGLConfig config = static_cast<EGLConfig>(mConfig);
	// The bound API is per-thread state that eglCreateContext reads, so it is set on each Create,
	// just before the context is made.
	if (!eglBindAPI(EGL_OPENGL_ES_API)) return Fail("eglBindAPI");

	const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
	EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
	if (context == EGL_NO_CONTEXT) return Fail("eglCreateContext");
	// Kept at once, before the surface exists, so that Destroy can release it if a later step
	// fails.
	mContext = context;

	const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
	EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
	if (surface == EGL_NO_SURFACE) {
		// Fail comes before Destroy because eglGetError reports only the latest EGL call; the
		// clean-up's own calls would replace the error.
		Fail("eglCreatePbufferSurface");
		Destroy();
		return false;
	}
	mSurface = surface;

	if (!eglMakeCurrent(display, surface, surface, context)) {
		Fail("eglMakeCurrent");
		Destroy();
		return false;
	}
	mWidth = width;
	mHeight = height;
	return true;
}

void EGLHeadlessContext::Destroy() {
	// Without a display nothing was ever made. Repeated calls are harmless, since the handles are
	// cleared below.
	if (!mDisplay) return;
	EGLDisplay display = static_cast<EGLDisplay>(mDisplay);
	// Unbinding comes first: EGL puts off destroying a context or surface that is still current,
	// so its resources would outlive this call.
	if (mContext || mSurface) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
	if (mSurface) eglDestroySurface(display, static_cast<EGLSurface>(mSurface));
	if (mContext) eglDestroyContext(display, static_cast<EGLContext>(mContext));
	mSurface = nullptr;
	mContext = nullptr;
	mWidth = 0;
	mHeight = 0;
}

bool EGLHeadlessContext::Fail(const char* what) {
	char text[160];
	// eglGetError also resets the error, so it is read once per failure. A refused context with
	// error 0x3003 reads "eglCreateContext failed (EGL error 0x3003)"; longer text is cut to fit
	// the buffer.
	snprintf(text, sizeof(text), "%s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
	mError = text;
	return false;
}

bool EGLHeadlessContext::Fail(const char* what, const char* cause) {
	char text[320];
	snprintf(text, sizeof(text), "%s (EGL error 0x%04x): %s", what, static_cast<unsigned>(eglGetError()), cause);
	mError = text;
	return false;
}
