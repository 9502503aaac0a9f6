#ifndef OPEN_GL_VIEW_H
#define OPEN_GL_VIEW_H

#include "platform/egl/EGLHeadlessContext.h"
#include "platform/window/SDLGLWindow.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>

// The view that owns the OpenGL ES context and what it draws into: a
// window's frame buffer 0, or without a display the headless context's.
class OpenGLView {
public:
	OpenGLView() {}
	virtual ~OpenGLView();
	OpenGLView(const OpenGLView&) = delete;
	OpenGLView& operator=(const OpenGLView&) = delete;

	// The context and the buffers: a window of width × height points with
	// the title, or a headless buffer of that many pixels. False, with
	// Error set, when there is no ES 2 context.
	bool InitWithFrame(int width, int height, bool headless, const char* title = "Kivo");
	// a view that draws nothing: sizes only
	void InitWithoutContext(int width, int height);
	bool HasContext() const { return mWindow.IsReady() || mHeadlessContext.IsReady(); }

	void OpenContext();
	void CloseContext() {}
	bool CreateBuffers();
	void BeginDrawing();
	void EndDrawing();
	virtual void DrawView() {}

	void Show();
	bool IsHeadless() const { return mHeadless; }
	SDLGLWindow& Window() { return mWindow; }
	uint32_t Framebuffer() const { return mFramebuffer; }
	int Width() const { return mWidth; }
	int Height() const { return mHeight; }
	// pixels per window point
	float Scale() const { return mScale; }
	const STLString& Error() const { return mError; }

protected:
	bool mHeadless = true;
	SDLGLWindow mWindow;
	EGLHeadlessContext mHeadlessContext;
	// the window's own frame buffer and the pbuffer's are both GL name 0
	uint32_t mFramebuffer = 0;
	int mWidth = 0;
	int mHeight = 0;
	float mScale = 1.0f;
	STLString mError;
};

#endif
