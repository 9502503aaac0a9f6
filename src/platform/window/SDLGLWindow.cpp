#include "platform/window/SDLGLWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <dlfcn.h>

namespace {

// Xlib's error handler is one for the process: the window it watches, and
// whether that went. Kept past the window's own end, whose requests on a
// window already gone fail after it.
unsigned long sWatchedWindow = 0;
bool sWatchedWindowLost = false;
XErrorHandler sPreviousErrorHandler = nullptr;
// The window's display, and whether its connection broke (the server went,
// or another client killed ours): set on whichever thread Xlib noticed.
Display* sWatchedDisplay = nullptr;
std::atomic<bool> sDisplayLost{false};
XIOErrorHandler sPreviousIOErrorHandler = nullptr;

// A request on a window another client destroyed fails, and Xlib's
// default handler (where SDL's leads) ends the process: such an error is
// the window's close; every other error goes on as before. Nothing here
// calls Xlib, which must not be entered from its error handler.
int OnXError(Display* display, XErrorEvent* error) {
	const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
	if (gone && sWatchedWindow && error->resourceid == sWatchedWindow) {
		sWatchedWindowLost = true;
		return 0;
	}
	return sPreviousErrorHandler ? sPreviousErrorHandler(display, error) : 0;
}

// Xlib's default ends the process from here: on the window's display the
// loss is only noted, and the exit handler below returns, so the run ends
// as after a close. Xlib's later calls on that display return at once.
int OnXIOError(Display* display) {
	if (display == sWatchedDisplay) {
		sDisplayLost = true;
		return 0;
	}
	return sPreviousIOErrorHandler ? sPreviousIOErrorHandler(display) : 0;
}

void OnXIOErrorExit(Display*, void*) {
	sDisplayLost = true;
}

// the window's end as the server reports it, where no request of ours failed yet
int OnSDLEvent(void*, SDL_Event* event) {
	if (event->type != SDL_SYSWMEVENT || event->syswm.msg->subsystem != SDL_SYSWM_X11) return 1;
	const XEvent& x = event->syswm.msg->msg.x11.event;
	if (x.type == DestroyNotify && sWatchedWindow && x.xdestroywindow.window == sWatchedWindow) {
		sWatchedWindowLost = true;
	}
	return 1;
}

// the X window of an SDL window on X11, with its display; 0 elsewhere
unsigned long X11Window(SDL_Window* window, Display*& display) {
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
	display = info.info.x11.display;
	return info.info.x11.window;
}

void WatchWindow(Display* display, unsigned long window) {
	sWatchedWindow = window;
	sWatchedWindowLost = false;
	// after SDL's own handler, which its video subsystem set
	XErrorHandler previous = XSetErrorHandler(OnXError);
	if (previous != OnXError) sPreviousErrorHandler = previous;
	// a display lost before stays lost: SDL keeps that connection
	if (display != sWatchedDisplay) {
		sWatchedDisplay = display;
		XSetIOErrorExitHandler(display, OnXIOErrorExit, nullptr);
		XIOErrorHandler previousIO = XSetIOErrorHandler(OnXIOError);
		if (previousIO != OnXIOError) sPreviousIOErrorHandler = previousIO;
	}
	// once: SDL's end takes its watches away, and a later start needs it again
	SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
	SDL_DelEventWatch(OnSDLEvent, nullptr);
	SDL_AddEventWatch(OnSDLEvent, nullptr);
}

} // namespace

// Mesa's software GLX asks the window's size through this each frame and
// reads the results whatever it returns; on a broken connection Xlib
// returns at once and leaves them unset, and a frame of whatever size the
// stack held could take minutes. Set to 0 first, they say "nothing to draw".
extern "C" Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y,
	unsigned int* width, unsigned int* height, unsigned int* border, unsigned int* depth) {
	using Function = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned int*, unsigned int*,
		unsigned int*, unsigned int*);
	static const Function xlib = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "XGetGeometry"));
	*root = 0;
	*x = *y = 0;
	*width = *height = *border = *depth = 0;
	return xlib ? xlib(display, drawable, root, x, y, width, height, border, depth) : 0;
}

SDLGLWindow::~SDLGLWindow() {
	Destroy();
}

bool SDLGLWindow::Create(const char* title, int width, int height) {
	Destroy();
	mError.clear();
	SDL_GL_ResetAttributes();
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

	// Loaded once more than SDL's own windows need, so that the last one's
	// end does not unload Mesa's driver: what the driver keeps for the
	// process would read as leaked from a library no longer there.
	static const bool driverHeld = SDL_GL_LoadLibrary(nullptr) == 0;
	(void)driverHeld;
	mWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
		SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
	if (!mWindow) return Fail("no window");
	Display* display = nullptr;
	mXWindow = X11Window(mWindow, display);
	if (mXWindow) WatchWindow(display, mXWindow);
	mContext = SDL_GL_CreateContext(mWindow);
	if (!mContext) {
		Fail("no OpenGL ES 2 context");
		Destroy();
		return false;
	}
	SDL_GL_MakeCurrent(mWindow, mContext);
	// vsync where the display has it; the loop sleeps where the swap does not wait
	SDL_GL_SetSwapInterval(1);
	return true;
}

void SDLGLWindow::Destroy() {
	// SDL's and GL's teardown talk to the display: on a broken connection
	// they are left to the process's end, which frees what they hold
	if (DisplayLost()) {
		mContext = nullptr;
		mWindow = nullptr;
		return;
	}
	if (mContext) {
		SDL_GL_MakeCurrent(mWindow, nullptr);
		SDL_GL_DeleteContext(mContext);
		mContext = nullptr;
	}
	if (mWindow) {
		SDL_DestroyWindow(mWindow);
		mWindow = nullptr;
	}
}

void SDLGLWindow::MakeCurrent() {
	if (mContext && !DisplayLost()) SDL_GL_MakeCurrent(mWindow, mContext);
}

void SDLGLWindow::Present() {
	if (mWindow && !DisplayLost()) SDL_GL_SwapWindow(mWindow);
}

void SDLGLWindow::DrawableSize(int& width, int& height) const {
	width = height = 0;
	if (mWindow) SDL_GL_GetDrawableSize(mWindow, &width, &height);
}

void SDLGLWindow::WindowSize(int& width, int& height) const {
	width = height = 0;
	if (mWindow) SDL_GetWindowSize(mWindow, &width, &height);
}

int SDLGLWindow::RefreshRate() const {
	SDL_DisplayMode mode;
	const int display = mWindow ? SDL_GetWindowDisplayIndex(mWindow) : 0;
	if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0 || mode.refresh_rate <= 0) return 60;
	return mode.refresh_rate;
}

bool SDLGLWindow::Lost() const {
	return mWindow && mXWindow && mXWindow == sWatchedWindow && (sWatchedWindowLost || sDisplayLost);
}

bool SDLGLWindow::DisplayLost() const {
	return mXWindow && mXWindow == sWatchedWindow && sDisplayLost;
}

bool SDLGLWindow::Fail(const char* what) {
	mError = STLString(what) + ": " + SDL_GetError();
	return false;
}
