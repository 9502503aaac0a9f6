#ifndef SDL_GL_WINDOW_H
#define SDL_GL_WINDOW_H

#include "qx-util/streams/STLString.h"

struct SDL_Window;

// A window with an OpenGL ES 2.0 context: RGBA8, depth 16 and stencil 8 as
// the headless context has, drawn through frame buffer 0 and presented with
// vsync. The context is SDL's choice: on X11 GLX with the ES 2 profile where
// the display offers it (Mesa's EGL on X11 presents a software frame with
// round trips that cost more than drawing it), else EGL, as on Wayland.
// SDL's video subsystem must be up.
class SDLGLWindow {
public:
	SDLGLWindow() {}
	~SDLGLWindow();
	SDLGLWindow(const SDLGLWindow&) = delete;
	SDLGLWindow& operator=(const SDLGLWindow&) = delete;

	// width and height in window points; false, with Error set, when there
	// is no window or no ES 2 context
	bool Create(const char* title, int width, int height);
	void Destroy();

	// every time: others on this thread (a web view's toolkit) may have made
	// their own context current behind SDL's back
	void MakeCurrent();
	void Present();
	// the context, while its display is there
	bool IsReady() const { return mContext != nullptr && !DisplayLost(); }
	SDL_Window* Window() const { return mWindow; }
	// the drawable in pixels and the window in points
	void DrawableSize(int& width, int& height) const;
	void WindowSize(int& width, int& height) const;
	// the display's refresh rate, 60 when unknown
	int RefreshRate() const;
	// True once another X client destroyed the window (a window manager's
	// close asks first, and comes as SDL's quit), or the display's
	// connection broke: the host takes it as a close. Xlib's errors about
	// it no longer end the process.
	bool Lost() const;
	// True once the display's connection broke: nothing can be drawn or
	// shown any more, and the window's teardown is skipped.
	bool DisplayLost() const;
	const STLString& Error() const { return mError; }

private:
	bool Fail(const char* what);

	SDL_Window* mWindow = nullptr;
	// its X window on X11, else 0
	unsigned long mXWindow = 0;
	void* mContext = nullptr;
	STLString mError;
};

#endif
